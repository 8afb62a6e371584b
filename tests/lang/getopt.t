# Getopt::Std and Getopt::Long, driven through @ARGV as a script would.
#### getopts: bundles, attached and separate values, the stop at the first word
use Getopt::Std;
@ARGV = qw(-ab -o out -vfile rest -q);
print getopts('abo:v:q', \%h) ? "ok\n" : "bad\n";       # expect: ok
print join(",", map { "$_=$h{$_}" } sort keys %h), "\n";  # expect: a=1,b=1,o=out,v=file
print "@ARGV\n";                                          # expect: rest -q
@ARGV = qw(-a -- -b);
getopts('ab');
print defined $opt_b ? "b set\n" : "b unset\n", "$opt_a @ARGV\n";
# expect: b unset
# expect: 1 -b

#### getopts reports unknown letters, keeps going and returns false
use Getopt::Std;
@ARGV = qw(-axb -c file);
$ok = getopts('ab', \%h);
print $ok ? "ok" : "false", " ", join(",", sort keys %h), " | @ARGV\n";  # expect: false a,b | file
# stderr: Unknown option: x
# stderr: Unknown option: c

#### getopt takes values for the letters named and flags for the rest
use Getopt::Std;
@ARGV = qw(-ofoo -vx -- -z);
getopt('o');
print "$opt_o $opt_v $opt_x @ARGV\n";                    # expect: foo 1 1 -z

#### GetOptions: each kind of specification into references
use Getopt::Long;
@ARGV = qw(--name=Bob -v -v --num 42 file1 --lib a --lib=b --nocolor
           --def k=v --def flag -f 2.5 --opt --count=-3 -- --rest);
$color = 1;
$ok = GetOptions('name=s' => \$name, 'verbose|v+' => \$verbose, 'num=i' => \$num,
                 'lib=s@' => \@libs, 'color!' => \$color, 'def=s%' => \%defs,
                 'float|f=f' => \$float, 'opt:s' => \$opt, 'count=i' => \$count);
print "$ok $name $verbose $num [@libs] $color $float [$opt] $count\n";  # expect: 1 Bob 2 42 [a b] 0 2.5 [] -3
print join(",", map { "$_=$defs{$_}" } sort keys %defs), " | @ARGV\n";  # expect: flag=1,k=v | file1 --rest

#### GetOptions into a hash, with abbreviations, optional values and legacy variables
use Getopt::Long;
@ARGV = qw(--verb --lev 3 --tag --size x);
GetOptions(\%o, 'verbose', 'level=i', 'tag:s', 'size:i', 'list=s@');
print join(",", map { "$_=$o{$_}" } sort keys %o), " | @ARGV\n";  # expect: level=3,size=0,tag=,verbose=1 | x
@ARGV = qw(--Foo --bar-baz=2 -l a -l b);
GetOptions('foo', 'bar-baz=i', 'l=s@');
print "$opt_foo $opt_bar_baz ", join(" ", @opt_l), "\n";                 # expect: 1 2 a b

#### GetOptions reports bad command lines on standard error and returns false
use Getopt::Long;
@ARGV = qw(--bogus --num x --ver --flag=1 --name);
$ok = GetOptions('name=s' => \$name, 'num=i' => \$num, 'verbose' => \$v,
                 'version' => \$w, 'flag' => \$f, 'rate=f' => \$r);
print "[$ok] @ARGV\n";                                   # expect: [] x
@ARGV = qw(--rate 1e3x);
print GetOptions('rate=f' => \$r) ? "ok\n" : "false\n";  # expect: false
# stderr: Unknown option: bogus
# stderr: Value "x" invalid for option num (number expected)
# stderr: Option ver is ambiguous (verbose, version)
# stderr: Option flag does not take an argument
# stderr: Option name requires an argument
# stderr: Value "1e3x" invalid for option rate (real number expected)

#### a malformed specification is reported, not fatal
use Getopt::Long;
@ARGV = qw(--a);
print GetOptions('a=q' => \$a) ? "ok\n" : "false\n";     # expect: false
# stderr: Error in option spec: "a=q"

#### bundling, pass_through and require_order through Configure
use Getopt::Long qw(GetOptions Configure);
Configure('bundling');
@ARGV = qw(-vvx -ofile -n5 --long);
GetOptions('v+' => \$v, 'x' => \$x, 'o=s' => \$o, 'n=i' => \$n, 'long' => \$long);
print "$v $x $o $n $long\n";                             # expect: 2 1 file 5 1
Configure('no_bundling', 'pass_through');
@ARGV = qw(--keep --known a);
GetOptions('known' => \$known);
print "$known @ARGV\n";                                  # expect: 1 --keep a
Configure('no_pass_through', 'require_order');
@ARGV = qw(--known stop --known);
GetOptions('known+' => \$k);
print "$k @ARGV\n";                                      # expect: 1 stop --known

#### a handler sub receives each option and can end the scan
use Getopt::Long;
@ARGV = qw(--seen a --end --seen b);
GetOptions('seen=s' => sub { print "got $_[0]=$_[1]\n" }, 'end' => sub { die "!FINISH" });
print "@ARGV\n";
# expect: got seen=a
# expect: --seen b

#### GetOptionsFromArray works on any array
use Getopt::Long qw(GetOptionsFromArray);
@words = qw(-x 1 left);
GetOptionsFromArray(\@words, 'x=i' => \$x);
print "$x @words\n";                                     # expect: 1 left

#### an optional value is the next word only when it is not an option
use Getopt::Long;
@ARGV = qw(--level -3 --name -x --size 7 --tag);
GetOptions('level:i' => \$level, 'name:s' => \$name, 'x' => \$x, 'size:f' => \$size, 'tag:s' => \$tag);
print "$level [$name] $x $size [$tag] (@ARGV)\n";        # expect: -3 [] 1 7 [] ()

#### use Getopt::Long with :config, GetOptionsFromArray and a "<>" handler
use Getopt::Long qw(GetOptionsFromArray :config bundling no_ignore_case);
@args = qw(-vvx -n 5 --lib=a --lib b -- rest);
($v, $x, $n, @lib) = (0);
GetOptionsFromArray(\@args, "v+" => \$v, "x" => \$x, "n=i" => \$n, "lib=s" => \@lib) or die "bad";
print "v=$v x=$x n=$n lib=@lib rest=@args\n";   # expect: v=2 x=1 n=5 lib=a b rest=rest
@ARGV = qw(--N 1 --n 2);
GetOptions("N=i" => \$big, "n=i" => \$small);
print "$big $small\n";                          # expect: 1 2
Getopt::Long::Configure("default");
@ARGV = qw(first --opt second -- third);
GetOptions("opt" => \$opt, "<>" => sub { push @other, $_[0] });
print "other=@other opt=$opt argv=@ARGV\n";     # expect: other=first second opt=1 argv=third
eval "use Getopt::Long qw(:config no_such_thing); 1" or print $@ =~ /^Getopt::Long: unknown config parameter "no_such_thing"/ ? "refused\n" : $@;
# expect: refused
