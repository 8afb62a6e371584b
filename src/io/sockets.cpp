// Sockets: creating them as handles, naming, connecting, listening and
// accepting, options, send and recv; and the host, network, protocol and
// service databases.  Addresses travel as packed strings (the system's own
// socket address records), as the Socket module builds and reads them.
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "io/descriptors.h"
#include "io/handle_access.h"
#include "magic/mg.h"
#include "magic/taint.h"
#include "runtime/pp.h"
#include "symbols/gv.h"
#include "values/sv.h"
#include "values/sv_store.h"

namespace {

OP *push_and_next(SV *sv) {
    push_with_room(sv);
    return op->o_next;
}

OP *push_outcome(bool ok) { return push_and_next(ok ? &sv_yes : &sv_undef); }

int socket_of(SV *gv, const char *operation) { return open_descriptor(gv, operation, "socket"); }

// A record the system filled: it reports the size it wanted, which may be
// more than the room it was given.
STRLEN filled_length(socklen_t reported, size_t room) { return reported < room ? reported : room; }

OP *push_bytes_or_undef(const void *bytes, socklen_t len, size_t room, bool ok) {
    if (!ok) return push_and_next(&sv_undef);
    SV *sv = sv_newmortal();
    sv_setpvn(sv, static_cast<const char *>(bytes), filled_length(len, room));  // may be empty
    return push_and_next(sv);
}

// An address argument as the system takes it.
const sockaddr *address_of(SV *sv, socklen_t *len) {
    STRLEN n;
    const char *bytes = SvPV(sv, &n);
    *len = static_cast<socklen_t>(n);
    return reinterpret_cast<const sockaddr *>(bytes);
}

// getsockname and getpeername.
OP *socket_name(int (*query)(int, sockaddr *, socklen_t *), const char *operation) {
    int fd = socket_of(pop_value(), operation);
    sockaddr_storage address = {};
    socklen_t len = sizeof address;
    bool ok = fd >= 0 && query(fd, reinterpret_cast<sockaddr *>(&address), &len) == 0;
    return push_bytes_or_undef(&address, len, sizeof address, ok);
}

}  // namespace

OP *pp_socket() {
    int protocol = static_cast<int>(SvIV(pop_value()));
    int type = static_cast<int>(SvIV(pop_value()));
    int domain = static_cast<int>(SvIV(pop_value()));
    GV *gv = pop_value();
    int fd = socket(domain, type, protocol);
    return push_outcome(fd >= 0 && attach_descriptor(gv, fd, true, true));
}

OP *pp_sockpair() {
    int protocol = static_cast<int>(SvIV(pop_value()));
    int type = static_cast<int>(SvIV(pop_value()));
    int domain = static_cast<int>(SvIV(pop_value()));
    GV *second = pop_value();
    GV *first = pop_value();
    int ends[2];
    if (socketpair(domain, type, protocol, ends) < 0) return push_outcome(false);
    if (!attach_descriptor(first, ends[0], true, true)) {
        close(ends[1]);
        return push_outcome(false);
    }
    return push_outcome(attach_descriptor(second, ends[1], true, true));
}

namespace {

// bind and connect: a socket and an address, which the taint checks cover.
OP *address_operation(const char *operation, int (*call)(int, const sockaddr *, socklen_t)) {
    taint_operands(operation, stack_sp, stack_sp);
    socklen_t len;
    const sockaddr *address = address_of(pop_value(), &len);
    int fd = socket_of(pop_value(), operation);
    return push_outcome(fd >= 0 && call(fd, address, len) == 0);
}

}  // namespace

OP *pp_bind() { return address_operation("bind", bind); }
OP *pp_connect() { return address_operation("connect", connect); }

OP *pp_listen() {
    int backlog = static_cast<int>(SvIV(pop_value()));
    int fd = socket_of(pop_value(), "listen");
    return push_outcome(fd >= 0 && listen(fd, backlog) == 0);
}

// accept(NEW, LISTENING): the peer's packed address, or false.
OP *pp_accept() {
    int fd = socket_of(pop_value(), "accept");
    GV *gv = pop_value();
    if (fd < 0) return push_outcome(false);
    sockaddr_storage address = {};
    socklen_t len = sizeof address;
    int connection = accept(fd, reinterpret_cast<sockaddr *>(&address), &len);
    if (connection < 0 || !attach_descriptor(gv, connection, true, true)) return push_outcome(false);
    SV *target = op_target();
    // an unnamed peer still gives a true (non-empty) result
    if (len < sizeof(sa_family_t)) len = sizeof(sa_family_t);
    sv_setpvn(target, reinterpret_cast<const char *>(&address), filled_length(len, sizeof address));
    return push_and_next(target);
}

// What print left in the handle's buffer goes out first: after the
// writing side is shut it could not.
OP *pp_shutdown() {
    int how = static_cast<int>(SvIV(pop_value()));
    SV *gv = pop_value();
    int fd = socket_of(gv, "shutdown");
    if (fd < 0) return push_outcome(false);
    flush_handle_output(gv);
    if (shutdown(fd, how) < 0) return push_outcome(false);
    SV *target = op_target();
    sv_setiv(target, 1);
    return push_and_next(target);
}

OP *pp_gsockopt() {
    int name = static_cast<int>(SvIV(pop_value()));
    int level = static_cast<int>(SvIV(pop_value()));
    int fd = socket_of(pop_value(), "getsockopt");
    char value[256];
    socklen_t len = sizeof value;
    bool ok = fd >= 0 && getsockopt(fd, level, name, value, &len) == 0;
    return push_bytes_or_undef(value, len, sizeof value, ok);
}

// A value that reads as a number is given as an int; other strings go as
// their bytes (a packed record).
OP *pp_ssockopt() {
    SV *value = pop_value();
    int name = static_cast<int>(SvIV(pop_value()));
    int level = static_cast<int>(SvIV(pop_value()));
    int fd = socket_of(pop_value(), "setsockopt");
    if (fd < 0) return push_outcome(false);
    int number;
    const void *bytes;
    socklen_t len;
    if (SvPOK(value) && !looks_numeric(value)) {
        STRLEN n;
        bytes = SvPV(value, &n);
        len = static_cast<socklen_t>(n);
    } else {
        number = static_cast<int>(SvIV(value));
        bytes = &number;
        len = sizeof number;
    }
    return push_outcome(setsockopt(fd, level, name, bytes, len) == 0);
}

OP *pp_getsockname() { return socket_name(getsockname, "getsockname"); }
OP *pp_getpeername() { return socket_name(getpeername, "getpeername"); }

// send(SOCKET, MESSAGE, FLAGS [, TO]): the bytes sent, or undefined.
OP *pp_send() {
    SV **mark = pop_mark_slot();
    SV *to = stack_sp > mark + 3 ? mark[4] : nullptr;
    int flags = static_cast<int>(SvIV(mark[3]));
    STRLEN len;
    const char *message = SvPV(mark[2], &len);
    errno = 0;
    FILE *fp = handle_input(mark[1]);
    stack_sp = mark;
    if (!fp) {
        if (dowarn) warn("Send on closed socket");
        return push_and_next(&sv_undef);
    }
    // on a stream, what print buffered goes before the message
    flush_handle_output(mark[1]);
    ssize_t sent;
    if (to) {
        socklen_t to_len;
        const sockaddr *address = address_of(to, &to_len);
        sent = sendto(fileno(fp), message, len, flags, address, to_len);
    } else {
        sent = send(fileno(fp), message, len, flags);
    }
    if (sent < 0) return push_and_next(&sv_undef);
    SV *target = op_target();
    sv_setiv(target, sent);
    return push_and_next(target);
}

// recv(SOCKET, BUFFER, LENGTH, FLAGS): the sender's packed address (empty
// for a connected stream), or undefined; BUFFER gets what arrived.
OP *pp_recv() {
    SV **mark = pop_mark_slot();
    int flags = static_cast<int>(SvIV(mark[4]));
    IV length = SvIV(mark[3]);
    SV *buffer = mark[2];
    int fd = socket_of(mark[1], "recv");
    stack_sp = mark;
    if (length < 0) croak("Negative length");
    STRLEN have;
    sv_force_string(buffer, &have);
    if (fd < 0) return push_and_next(&sv_undef);
    char *p = sv_grow(buffer, static_cast<STRLEN>(length) + 1);
    sockaddr_storage from = {};
    socklen_t from_len = sizeof from;
    ssize_t got = recvfrom(fd, p, static_cast<size_t>(length), flags, reinterpret_cast<sockaddr *>(&from), &from_len);
    if (got < 0) return push_and_next(&sv_undef);
    SvCUR(buffer) = static_cast<STRLEN>(got);
    p[got] = 0;
    SvFLAGS(buffer) = (SvFLAGS(buffer) & ~SVf_OK_OFF_MASK) | SVf_STR | SVf_STR_PRIV;
    if (SvSMAGICAL(buffer)) mg_set(buffer);
    if (tainting) sv_taint_mark(buffer);
    SV *target = op_target();
    sv_setpvn(target, reinterpret_cast<const char *>(&from), filled_length(from_len, sizeof from));
    return push_and_next(target);
}

// ---------------------------------------------------------------- network databases

namespace {

SV *mortal_text(const char *text) { return sv_2mortal(newSVpv(text ? text : "", 0)); }
SV *mortal_int(IV i) { return sv_2mortal(newSViv(i)); }

// The aliases of an entry joined with single spaces.
SV *joined(char **names) {
    SV *sv = mortal_text("");
    for (char **name = names; name && *name; ++name) {
        if (name != names) sv_catpvn(sv, " ", 1);
        sv_catpv(sv, *name);
    }
    return sv;
}

// Whether a scalar-context lookup answers with the entry's name (queries
// by number or address, and the next-entry calls) or with its number.
enum class answer { NAME, NUMBER };

// Nothing found: undefined, or the empty list.
OP *push_missing() {
    if (!op_in_list_context()) push_with_room(&sv_undef);
    return op->o_next;
}

// An entry: in scalar context its name or number, in list context its
// fields (more may follow).
void push_entry(SV *scalar, std::initializer_list<SV *> fields) {
    if (!op_in_list_context()) {
        push_with_room(scalar);
        return;
    }
    for (SV *sv : fields) push_with_room(sv);
}

OP *push_host(const hostent *host, answer scalar_answer) {
    if (!host) return push_missing();
    SV *name = mortal_text(host->h_name);
    auto packed = [host](char *address) { return sv_2mortal(newSVpv(address, static_cast<STRLEN>(host->h_length))); };
    SV *first = host->h_addr_list[0] ? packed(host->h_addr_list[0]) : &sv_undef;
    push_entry(scalar_answer == answer::NAME ? name : first,
               {name, joined(host->h_aliases), mortal_int(host->h_addrtype), mortal_int(host->h_length)});
    if (op_in_list_context())
        for (char **address = host->h_addr_list; address && *address; ++address) push_with_room(packed(*address));
    return op->o_next;
}

OP *push_net(const netent *net, answer scalar_answer) {
    if (!net) return push_missing();
    SV *name = mortal_text(net->n_name), *number = mortal_int(net->n_net);
    push_entry(scalar_answer == answer::NAME ? name : number,
               {name, joined(net->n_aliases), mortal_int(net->n_addrtype), number});
    return op->o_next;
}

OP *push_protocol(const protoent *protocol, answer scalar_answer) {
    if (!protocol) return push_missing();
    SV *name = mortal_text(protocol->p_name), *number = mortal_int(protocol->p_proto);
    push_entry(scalar_answer == answer::NAME ? name : number, {name, joined(protocol->p_aliases), number});
    return op->o_next;
}

OP *push_service(const servent *service, answer scalar_answer) {
    if (!service) return push_missing();
    SV *name = mortal_text(service->s_name);
    SV *port = mortal_int(ntohs(static_cast<uint16_t>(service->s_port)));
    push_entry(scalar_answer == answer::NAME ? name : port,
               {name, joined(service->s_aliases), port, mortal_text(service->s_proto)});
    return op->o_next;
}

// The set/end calls of the databases.
OP *database_call(void (*call)()) {
    call();
    return push_and_next(&sv_yes);
}

OP *database_open(void (*call)(int)) {
    call(SvTRUE(pop_value()) ? 1 : 0);
    return push_and_next(&sv_yes);
}

}  // namespace

OP *pp_ghbyname() { return push_host(gethostbyname(SvPV_nolen(pop_value())), answer::NUMBER); }
OP *pp_ghbyaddr() {
    int type = static_cast<int>(SvIV(pop_value()));
    STRLEN len;
    const char *address = SvPV(pop_value(), &len);
    return push_host(gethostbyaddr(address, static_cast<socklen_t>(len), type), answer::NAME);
}
OP *pp_ghostent() { return push_host(gethostent(), answer::NAME); }

OP *pp_gnbyname() { return push_net(getnetbyname(SvPV_nolen(pop_value())), answer::NUMBER); }
OP *pp_gnbyaddr() {
    int type = static_cast<int>(SvIV(pop_value()));
    uint32_t net = static_cast<uint32_t>(SvIV(pop_value()));
    return push_net(getnetbyaddr(net, type), answer::NAME);
}
OP *pp_gnetent() { return push_net(getnetent(), answer::NAME); }

OP *pp_gpbyname() { return push_protocol(getprotobyname(SvPV_nolen(pop_value())), answer::NUMBER); }
OP *pp_gpbynumber() { return push_protocol(getprotobynumber(static_cast<int>(SvIV(pop_value()))), answer::NAME); }
OP *pp_gprotoent() { return push_protocol(getprotoent(), answer::NAME); }

OP *pp_gsbyname() {
    const char *protocol = SvPV_nolen(pop_value());
    const char *name = SvPV_nolen(pop_value());
    return push_service(getservbyname(name, *protocol ? protocol : nullptr), answer::NUMBER);
}
OP *pp_gsbyport() {
    const char *protocol = SvPV_nolen(pop_value());
    int port = static_cast<int>(SvIV(pop_value()));
    return push_service(getservbyport(htons(static_cast<uint16_t>(port)), *protocol ? protocol : nullptr),
                        answer::NAME);
}
OP *pp_gservent() { return push_service(getservent(), answer::NAME); }

OP *pp_shostent() { return database_open(sethostent); }
OP *pp_snetent() { return database_open(setnetent); }
OP *pp_sprotoent() { return database_open(setprotoent); }
OP *pp_sservent() { return database_open(setservent); }
OP *pp_ehostent() { return database_call(endhostent); }
OP *pp_enetent() { return database_call(endnetent); }
OP *pp_eprotoent() { return database_call(endprotoent); }
OP *pp_eservent() { return database_call(endservent); }
