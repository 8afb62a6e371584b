// The native part of the Socket module: the constants of the socket
// interface, and the conversions between addresses as text, as packed
// network-order bytes and as socket address records.
#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "compiler/pad.h"
#include "base/diag.h"
#include "ext/native_call.h"
#include "ext/system_modules.h"
#include "values/sv.h"

namespace {

// Gives scripts the socket constants as subs and converts addresses between text, packed bytes and
// whole records. Addresses travel between the subs as plain byte strings in network order:
// inet_aton makes the four bytes that pack_sockaddr_in takes, and unpack_sockaddr_in gives them
// back for inet_ntoa. Arguments that must have a binary layout pass through address_argument or
// record_argument, which check the length before copying, so the callers work on local structs.
// boot_Socket ties the tables and functions to their script names.
#define SOCKET_CONSTANT(name) {#name, name}
const named_constant SOCKET_CONSTANTS[] = {
    SOCKET_CONSTANT(AF_INET),      SOCKET_CONSTANT(AF_INET6),     SOCKET_CONSTANT(AF_UNIX),
    SOCKET_CONSTANT(AF_UNSPEC),    SOCKET_CONSTANT(PF_INET),      SOCKET_CONSTANT(PF_INET6),
    SOCKET_CONSTANT(PF_UNIX),      SOCKET_CONSTANT(PF_UNSPEC),    {"AF_LOCAL", AF_LOCAL},
    {"PF_LOCAL", PF_LOCAL},        SOCKET_CONSTANT(SOCK_STREAM),  SOCKET_CONSTANT(SOCK_DGRAM),
    SOCKET_CONSTANT(SOCK_RAW),     SOCKET_CONSTANT(SOCK_SEQPACKET), SOCKET_CONSTANT(SOCK_RDM),
    SOCKET_CONSTANT(SOL_SOCKET),   SOCKET_CONSTANT(SOMAXCONN),    SOCKET_CONSTANT(SO_ACCEPTCONN),
    SOCKET_CONSTANT(SO_BROADCAST), SOCKET_CONSTANT(SO_DEBUG),     SOCKET_CONSTANT(SO_DONTROUTE),
    SOCKET_CONSTANT(SO_ERROR),     SOCKET_CONSTANT(SO_KEEPALIVE), SOCKET_CONSTANT(SO_LINGER),
    SOCKET_CONSTANT(SO_OOBINLINE), SOCKET_CONSTANT(SO_RCVBUF),    SOCKET_CONSTANT(SO_RCVLOWAT),
    SOCKET_CONSTANT(SO_RCVTIMEO),  SOCKET_CONSTANT(SO_REUSEADDR), SOCKET_CONSTANT(SO_REUSEPORT),
    SOCKET_CONSTANT(SO_SNDBUF),    SOCKET_CONSTANT(SO_SNDLOWAT),  SOCKET_CONSTANT(SO_SNDTIMEO),
    SOCKET_CONSTANT(SO_TYPE),      SOCKET_CONSTANT(MSG_OOB),      SOCKET_CONSTANT(MSG_PEEK),
    SOCKET_CONSTANT(MSG_DONTROUTE), SOCKET_CONSTANT(MSG_DONTWAIT), SOCKET_CONSTANT(MSG_WAITALL),
    SOCKET_CONSTANT(MSG_NOSIGNAL), SOCKET_CONSTANT(MSG_TRUNC),    SOCKET_CONSTANT(MSG_EOR),
    SOCKET_CONSTANT(SHUT_RD),      SOCKET_CONSTANT(SHUT_WR),      SOCKET_CONSTANT(SHUT_RDWR),
    SOCKET_CONSTANT(IPPROTO_IP),   SOCKET_CONSTANT(IPPROTO_IPV6), SOCKET_CONSTANT(IPPROTO_TCP),
    SOCKET_CONSTANT(IPPROTO_UDP),  SOCKET_CONSTANT(IPPROTO_ICMP), SOCKET_CONSTANT(IPPROTO_RAW),
    SOCKET_CONSTANT(TCP_NODELAY),  SOCKET_CONSTANT(TCP_MAXSEG),
};

// The well-known addresses, in host order; the subs give them packed.
const named_constant WELL_KNOWN_ADDRESSES[] = {
    SOCKET_CONSTANT(INADDR_ANY),
    SOCKET_CONSTANT(INADDR_LOOPBACK),
    SOCKET_CONSTANT(INADDR_BROADCAST),
    SOCKET_CONSTANT(INADDR_NONE),
};
#undef SOCKET_CONSTANT

// The packed addresses are strings of four bytes rather than numbers.
void well_known_address(CV *cv) {
    native_args args;
    // One function serves the whole address table; the entry attached to the sub being called
    // tells it which value to give.
    const auto *entry = static_cast<const named_constant *>(SvCV(cv)->xsub_data);
    // INADDR_LOOPBACK is 0x7f000001 in host order and becomes the bytes 127, 0, 0, 1 on any
    // machine.
    in_addr_t network = htonl(static_cast<in_addr_t>(entry->value));
    args.return_one(sv_2mortal(newSVpv(reinterpret_cast<const char *>(&network), sizeof network)));
}

// The four bytes of an IPv4 address argument; croaks naming `function`.
in_addr address_argument(SV *sv, const char *function) {
    STRLEN len;
    const char *bytes = SvPV(sv, &len);
    if (len != sizeof(in_addr))
        croak("Bad arg length for %s, length is %d, should be %d", function, static_cast<int>(len),
              static_cast<int>(sizeof(in_addr)));
    in_addr address;
    // Copied rather than cast, since string bytes need not be aligned for an in_addr. The order
    // stays network order.
    memcpy(&address, bytes, sizeof address);
    return address;
}

// A dotted quad, or else a host name looked up in the host database.
void socket_inet_aton(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: Socket::inet_aton(host)");
    const char *host = SvPV_nolen(args[0]);
    in_addr address;
    // Numeric text is settled here without a lookup, including short forms such as "127.1", which
    // means 127.0.0.1.
    if (inet_aton(host, &address)) {
        args.return_one(sv_2mortal(newSVpv(reinterpret_cast<const char *>(&address), sizeof address)));
        return;
    }
    // The result lies in storage that a later lookup may overwrite, so the address is copied into
    // a new value at once.
    const hostent *entry = gethostbyname(host);
    // The family and length tests ensure there are four bytes to copy; a null first entry means
    // the host has no address. When there are several, the first is used.
    if (entry && entry->h_addrtype == AF_INET && entry->h_length == sizeof(in_addr) && entry->h_addr_list[0]) {
        args.return_one(sv_2mortal(newSVpv(entry->h_addr_list[0], sizeof(in_addr))));
        return;
    }
    // A name that cannot be resolved yields undef rather than an error, so the caller has to test
    // for it.
    args.return_one(&sv_undef);
}

void socket_inet_ntoa(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: Socket::inet_ntoa(ip_address)");
    in_addr address = address_argument(args[0], "Socket::inet_ntoa");
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address, text, sizeof text);
    args.return_one(sv_2mortal(newSVpv(text, 0)));
}

void socket_pack_sockaddr_in(CV *) {
    native_args args;
    if (args.count != 2) croak("Usage: Socket::pack_sockaddr_in(port, ip_address)");
    // Zeroing also clears the padding, so the same port and address give identical strings.
    sockaddr_in record = {};
    record.sin_family = AF_INET;
    // The cast keeps the low 16 bits, so 65616 gives port 80.
    record.sin_port = htons(static_cast<uint16_t>(SvIV(args[0])));
    record.sin_addr = address_argument(args[1], "Socket::pack_sockaddr_in");
    args.return_one(sv_2mortal(newSVpv(reinterpret_cast<const char *>(&record), sizeof record)));
}

// A socket address record of `least` up to its full size in bytes, copied
// out (the rest zero); croaks naming `function` otherwise.
template <typename Record>
Record record_argument(SV *sv, const char *function, STRLEN least) {
    STRLEN len;
    const char *bytes = SvPV(sv, &len);
    // Checked before the copy below, which would otherwise overrun the record.
    if (len < least || len > sizeof(Record)) {
        // When `least` is the full size, just one length is valid and the second message states
        // it; otherwise the minimum is reported.
        if (least < sizeof(Record))
            croak("Bad arg length for %s, length is %d, should be at least %d", function, static_cast<int>(len),
                  static_cast<int>(least));
        croak("Bad arg length for %s, length is %d, should be %d", function, static_cast<int>(len),
              static_cast<int>(sizeof(Record)));
    }
    Record record = {};
    memcpy(&record, bytes, len);
    return record;
}

void socket_unpack_sockaddr_in(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: Socket::unpack_sockaddr_in(sin_sv)");
    auto record = record_argument<sockaddr_in>(args[0], "Socket::unpack_sockaddr_in", sizeof(sockaddr_in));
    if (record.sin_family != AF_INET)
        croak("Bad address family for %s, got %d, should be %d", "Socket::unpack_sockaddr_in",
              static_cast<int>(record.sin_family), AF_INET);
    // The port becomes an ordinary number, while the address stays packed, ready for inet_ntoa.
    SV *port = sv_2mortal(newSViv(ntohs(record.sin_port)));
    SV *address = sv_2mortal(newSVpv(reinterpret_cast<const char *>(&record.sin_addr), sizeof record.sin_addr));
    args.return_list({port, address});
}

void socket_pack_sockaddr_un(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: Socket::pack_sockaddr_un(path)");
    STRLEN len;
    const char *path = SvPV(args[0], &len);
    sockaddr_un record = {};
    record.sun_family = AF_UNIX;
    // a path too long for the record is cut, as the system would refuse it
    if (len >= sizeof record.sun_path) len = sizeof record.sun_path - 1;
    // At most one byte less than the array is copied, so the zeroed record supplies the
    // terminator.
    memcpy(record.sun_path, path, len);
    // The length covers the family, the path and its terminator, not the whole array: on Linux
    // "/tmp/s" gives 2 + 6 + 1 = 9 bytes.
    STRLEN size = offsetof(sockaddr_un, sun_path) + len + 1;
    args.return_one(sv_2mortal(newSVpv(reinterpret_cast<const char *>(&record), size)));
}

void socket_unpack_sockaddr_un(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: Socket::unpack_sockaddr_un(sun_sv)");
    STRLEN len;
    // The original length is fetched separately because record_argument returns a zero-filled
    // record that no longer shows it.
    SvPV(args[0], &len);
    // The family alone is enough, as the address of an unnamed socket may carry no path.
    auto record = record_argument<sockaddr_un>(args[0], "Socket::unpack_sockaddr_un", sizeof(sa_family_t));
    if (record.sun_family != AF_UNIX)
        croak("Bad address family for %s, got %d, should be %d", "Socket::unpack_sockaddr_un",
              static_cast<int>(record.sun_family), AF_UNIX);
    // Counts the path bytes really supplied. On Linux a record of just the two-byte family leaves
    // 0, and the path comes out empty.
    STRLEN room = len - offsetof(sockaddr_un, sun_path);
    SV *path = sv_newmortal();
    // The scan ends at the first zero byte or after `room` bytes, so a path filling the array
    // without a terminator is not read past its end.
    sv_setpvn(path, record.sun_path, strnlen(record.sun_path, room));  // unnamed: empty
    args.return_one(path);
}

void socket_sockaddr_family(CV *) {
    native_args args;
    if (args.count != 1) croak("Usage: Socket::sockaddr_family(sockaddr)");
    // sockaddr_storage is large enough for the address types of the system, so IPv4, IPv6 and Unix
    // records are accepted alike.
    auto record = record_argument<sockaddr_storage>(args[0], "Socket::sockaddr_family", sizeof(sa_family_t));
    args.return_one(sv_2mortal(newSViv(record.ss_family)));
}

}  // namespace

void boot_Socket(CV *) {
    native_args args;
    extension_check_version(args);
    register_constant_subs("Socket", SOCKET_CONSTANTS, sizeof SOCKET_CONSTANTS / sizeof SOCKET_CONSTANTS[0], "Socket");
    // These entries go to well_known_address, which returns packed bytes. It reads the entry
    // through the sub at call time, so the table must live as long as the subs.
    register_constant_subs("Socket", WELL_KNOWN_ADDRESSES, sizeof WELL_KNOWN_ADDRESSES / sizeof WELL_KNOWN_ADDRESSES[0],
                           "Socket", well_known_address);
    newXS("Socket::inet_aton", socket_inet_aton, "Socket");
    newXS("Socket::inet_ntoa", socket_inet_ntoa, "Socket");
    newXS("Socket::pack_sockaddr_in", socket_pack_sockaddr_in, "Socket");
    newXS("Socket::unpack_sockaddr_in", socket_unpack_sockaddr_in, "Socket");
    newXS("Socket::pack_sockaddr_un", socket_pack_sockaddr_un, "Socket");
    newXS("Socket::unpack_sockaddr_un", socket_unpack_sockaddr_un, "Socket");
    newXS("Socket::sockaddr_family", socket_sockaddr_family, "Socket");
    args.return_one(&sv_yes);
}
