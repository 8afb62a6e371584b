# Sockets on loopback and in the file system, with the Socket module's
# constants and address records, and the network databases (only names the
# local files answer: nothing here asks the outside network).
#### a forking TCP echo server and a client exchange lines on loopback
use Socket;
socket(SERVER, PF_INET, SOCK_STREAM, getprotobyname("tcp")) or die "socket: $!";
setsockopt(SERVER, SOL_SOCKET, SO_REUSEADDR, 1) or die "setsockopt: $!";
bind(SERVER, sockaddr_in(0, INADDR_LOOPBACK)) or die "bind: $!";
listen(SERVER, SOMAXCONN) or die "listen: $!";
($port) = sockaddr_in(getsockname(SERVER));
$pid = fork;
die "fork: $!" unless defined $pid;
if ($pid == 0) {
    $peer = accept(CLIENT, SERVER) or die "accept: $!";
    ($peer_port, $peer_host) = sockaddr_in($peer);
    select(CLIENT); $| = 1;
    print CLIENT "hello from ", inet_ntoa($peer_host), "\n";
    while (defined($line = <CLIENT>)) { print CLIENT "echo: $line" }
    exit 0;
}
close SERVER;
socket(S, PF_INET, SOCK_STREAM, 0) or die "socket: $!";
connect(S, sockaddr_in($port, inet_aton("127.0.0.1"))) or die "connect: $!";
select(S); $| = 1; select(STDOUT);
print scalar(<S>);
for $word ("one", "two") { print S "$word\n"; print scalar(<S>) }
($p, $host) = sockaddr_in(getpeername(S));
print $p == $port ? "peer " : "other ", inet_ntoa($host), "\n";
shutdown(S, SHUT_WR);
print defined(<S>) ? "more\n" : "end of stream\n";
close S;
waitpid($pid, 0);
print "server $?\n";
# expect: hello from 127.0.0.1
# expect: echo: one
# expect: echo: two
# expect: peer 127.0.0.1
# expect: end of stream
# expect: server 0

#### socketpair between parent and child; send and recv
use Socket;
socketpair(PARENT, CHILD, AF_UNIX, SOCK_STREAM, PF_UNSPEC) or die "socketpair: $!";
if (!fork) {
    close PARENT;
    select(CHILD); $| = 1;
    while (<CHILD>) { print CHILD uc($_) }
    send(CHILD, "raw", 0);
    exit 0;
}
close CHILD;
print "[", unpack_sockaddr_un(getsockname(PARENT)), "]\n";    # expect: []
select(PARENT); $| = 1; select(STDOUT);
print PARENT "quiet\n"; print scalar(<PARENT>);
select(PARENT); $| = 0; select(STDOUT); print PARENT "buffered before shutdown\n";
shutdown(PARENT, 1);
while (defined(recv(PARENT, $chunk, 100, 0)) && length($chunk)) { $all .= $chunk }
print "$all\n";
wait;
# expect: QUIET
# expect: BUFFERED BEFORE SHUTDOWN
# expect: raw

#### a UDP datagram round trip, with the sender's address
use Socket;
socket(A, PF_INET, SOCK_DGRAM, getprotobyname("udp")) or die;
bind(A, sockaddr_in(0, INADDR_LOOPBACK)) or die "bind: $!";
socket(B, PF_INET, SOCK_DGRAM, 0) or die;
bind(B, sockaddr_in(0, INADDR_LOOPBACK)) or die;
($b_port) = sockaddr_in(getsockname(B));
print send(B, "ping", 0, getsockname(A)), "\n";           # expect: 4
$from = recv(A, $got, 64, 0);
($port) = sockaddr_in($from);
print "$got ", $port == $b_port ? "from B" : "from elsewhere", "\n";   # expect: ping from B
send(A, "pong!", 0, $from);
recv(B, $got, 3, 0); print "$got\n";                      # expect: pon

#### Unix-domain sockets; a vesk server talks to a Python peer
use Socket;
socket(L, PF_UNIX, SOCK_STREAM, 0) or die;
bind(L, sockaddr_un("sock")) or die "bind: $!";
listen(L, 1) or die;
print -S "sock" ? "socket file\n" : "none\n";             # expect: socket file
print unpack_sockaddr_un(getsockname(L)), "\n";           # expect: sock
open(PEER, "python3 -c 'import socket; s = socket.socket(socket.AF_UNIX); s.connect(\"sock\"); s.sendall(b\"from python\\n\"); print(s.recv(100).decode().strip())' |") or die;
accept(C, L) or die "accept: $!";
$line = <C>;
syswrite(C, "reply to $line", 100);
close C;
print <PEER>;                                             # expect: reply to from python
close PEER;
print "peer $?\n";                                        # expect: peer 0

#### failures set $! and return false; closed handles warn
use Socket;
socket(S, PF_INET, SOCK_STREAM, 0) or die;
bind(S, sockaddr_in(0, INADDR_LOOPBACK)); ($port) = sockaddr_in(getsockname(S));
close S;    # nothing listens on that port now
socket(S, PF_INET, SOCK_STREAM, 0) or die;
print connect(S, sockaddr_in($port, INADDR_LOOPBACK)) ? "connected\n" : "$!\n";
print defined(socket(X, 12345, SOCK_STREAM, 0)) ? "made\n" : "$!\n";
print connect(S, "bad") ? "connected\n" : "$!\n";
print bind(NEVER, sockaddr_in(0, INADDR_ANY)) ? "bound\n" : "$!\n";
print defined(accept(NEW, NEVER)) || defined(getpeername(NEVER)) ? "yes\n" : "no\n";
print defined(send(NEVER, "x", 0)) ? "sent\n" : "not sent\n";
# switches: -w
# expect: Connection refused
# expect: Address family not supported by protocol
# expect: Invalid argument
# expect: Bad file descriptor
# expect: no
# expect: not sent
# stderr: Identifier "main::NEW" used only once: possible typo at sockets.t line 104.
# stderr: Identifier "main::X" used only once: possible typo at sockets.t line 101.
# stderr: bind() on closed socket <NEVER> at sockets.t line 103.
# stderr: accept() on closed socket <NEVER> at sockets.t line 104.
# stderr: getpeername() on closed socket <NEVER> at sockets.t line 104.
# stderr: Send on closed socket at sockets.t line 105.

#### socket options and tainted addresses
use Socket;
socket(S, PF_INET, SOCK_STREAM, 0) or die;
print unpack("i", getsockopt(S, SOL_SOCKET, SO_REUSEADDR)), " ";
setsockopt(S, SOL_SOCKET, SO_REUSEADDR, pack("i", 1)) or die;
print unpack("i", getsockopt(S, SOL_SOCKET, SO_REUSEADDR)), " ";
print unpack("i", getsockopt(S, SOL_SOCKET, SO_TYPE)) == SOCK_STREAM ? "stream\n" : "other\n";
$address = sockaddr_in(0, INADDR_LOOPBACK) . substr($ENV{PATH}, 0, 0);
eval { connect(S, $address) }; print $@;
# switches: -T
# expect: 0 1 stream
# expect: Insecure dependency in connect while running with -T switch at sockets.t line 128.

#### address conversions
use Socket;
print inet_ntoa(inet_aton("10.1.2.3")), " ", length(inet_aton("127.1")), "\n";   # expect: 10.1.2.3 4
print inet_ntoa(inet_aton("localhost")), "\n";                                   # expect: 127.0.0.1
print inet_ntoa(INADDR_ANY), " ", inet_ntoa(INADDR_BROADCAST), "\n";             # expect: 0.0.0.0 255.255.255.255
$sa = pack_sockaddr_in(8080, inet_aton("192.168.0.1"));
@p = unpack_sockaddr_in($sa); print "$p[0] ", inet_ntoa($p[1]), " ", sockaddr_family($sa) == AF_INET ? "inet" : "?", "\n";   # expect: 8080 192.168.0.1 inet
eval { inet_ntoa("abc") }; print $@;
# expect: Bad arg length for Socket::inet_ntoa, length is 3, should be 4 at sockets.t line 140.
eval { unpack_sockaddr_in(pack_sockaddr_un("x")) }; print $@;
# expect: Bad arg length for Socket::unpack_sockaddr_in, length is 4, should be 16 at sockets.t line 142.
eval { unpack_sockaddr_in(pack("S n a4 x8", AF_UNIX, 80, "abcd")) }; print $@;
# expect: Bad address family for Socket::unpack_sockaddr_in, got 1, should be 2 at sockets.t line 144.
eval { $x = sockaddr_in(1) }; print $@;
# expect: usage:   (port,iaddr) = sockaddr_in(sin_sv)

#### the network databases
use Socket;
print scalar(getprotobyname("tcp")), " ", scalar(getprotobynumber(17)), "\n";   # expect: 6 udp
@p = getprotobyname("udp"); print "$p[0] $p[2]\n";                              # expect: udp 17
print scalar(getservbyname("ssh", "tcp")), " ", scalar(getservbyport(25, "tcp")), "\n";   # expect: 22 smtp
@s = getservbyname("domain", "udp"); print "$s[0] $s[2] $s[3]\n";               # expect: domain 53 udp
@h = gethostbyname("localhost");
print "$h[2] $h[3] ", inet_ntoa($h[4]), "\n";                                  # expect: 2 4 127.0.0.1
print scalar(gethostbyaddr(inet_aton("127.0.0.1"), AF_INET)) ne "" ? "named\n" : "no\n";   # expect: named
@none = getprotobyname("nonesuch"); print scalar(@none), "\n";                 # expect: 0
setprotoent(1); $n = 0; while (@e = getprotoent()) { $n++ } endprotoent();
print $n > 5 ? "listed\n" : "few\n";                                           # expect: listed

#### lexical handles from pipe, socketpair, socket and accept
use Socket;
pipe(my $r, my $w) or die;
if (!fork) { print $w "through a pipe\n"; close $w; exit 0 }
close $w; print <$r>; wait;                                 # expect: through a pipe
socketpair(my $one, my $two, AF_UNIX, SOCK_STREAM, 0) or die;
syswrite($one, "paired\n", 7); print scalar(<$two>);        # expect: paired
socket(my $listener, PF_INET, SOCK_STREAM, 0) or die;
bind($listener, sockaddr_in(0, INADDR_LOOPBACK)) and listen($listener, 1) or die;
socket(my $client, PF_INET, SOCK_STREAM, 0) or die;
connect($client, getsockname($listener)) or die "connect: $!";
accept(my $server, $listener) or die "accept: $!";
syswrite($client, "accepted\n", 9); print scalar(<$server>);   # expect: accepted
print ref($server), "\n";                                   # expect: GLOB
