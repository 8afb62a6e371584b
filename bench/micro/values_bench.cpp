// Microbenchmarks of the value layer: number formatting and parsing, string
// appends, array push/shift/fetch and hash store/fetch/iterate, with plain
// C++ containers doing the same work as yardsticks.
//
// Each benchmark reports `per_op` (seconds per operation) and `allocs_per_op`
// (malloc/calloc/realloc calls per operation in the timed part).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "driver/interp.h"
#include "values/av.h"
#include "values/hv.h"
#include "values/sv.h"

namespace {

constexpr size_t big = 1000000;  // elements and keys of the container benchmarks

// Counts the allocations of the timed part of a benchmark and reports the
// per-operation figures when it goes out of scope.
class op_report {
public:
    op_report(benchmark::State &state, size_t ops_per_iteration)
        : state_(state), ops_per_iteration_(ops_per_iteration), before_(alloc_counter::calls) {
        alloc_counter::counting = true;
    }
    op_report(const op_report &) = delete;
    op_report &operator=(const op_report &) = delete;
    ~op_report() {
        alloc_counter::counting = false;
        const double ops = static_cast<double>(state_.iterations()) * static_cast<double>(ops_per_iteration_);
        state_.counters["per_op"] = benchmark::Counter(ops, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state_.counters["allocs_per_op"] = static_cast<double>(alloc_counter::calls - before_) / ops;
    }
    // Setup and teardown inside the timed loop are neither timed nor counted.
    void pause() {
        alloc_counter::counting = false;
        state_.PauseTiming();
    }
    void resume() {
        state_.ResumeTiming();
        alloc_counter::counting = true;
    }

private:
    benchmark::State &state_;
    size_t ops_per_iteration_;
    size_t before_;
};

// ---------------------------------------------------------------- keys

// The decimal numbers 0 .. n-1 as keys, the way a program's $h{$i} makes
// them, in one buffer; `order` is a fixed shuffle for lookups.
struct key_set {
    std::vector<char> bytes;
    std::vector<uint32_t> start;
    std::vector<uint32_t> length;
    std::vector<uint32_t> order;

    explicit key_set(size_t n) {
        char text[24];
        for (size_t i = 0; i < n; ++i) {
            const int len = std::snprintf(text, sizeof text, "%zu", i);
            start.push_back(static_cast<uint32_t>(bytes.size()));
            length.push_back(static_cast<uint32_t>(len));
            bytes.insert(bytes.end(), text, text + len);
        }
        order.resize(n);
        for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
        std::shuffle(order.begin(), order.end(), std::mt19937(12345));
    }
    size_t size() const { return start.size(); }
    const char *key(size_t i) const { return bytes.data() + start[i]; }
    I32 len(size_t i) const { return static_cast<I32>(length[i]); }
};

const key_set &keys() {
    static const key_set set(big);
    return set;
}

// ---------------------------------------------------------------- the yardstick table

// A plain open-addressing table: linear probing over a power-of-two slot
// array kept at most half full, std::string keys, the same key hash as the
// interpreter's hashes with a multiplicative finish to spread it over the
// slots (linear probing needs that; chained buckets do not).
class plain_table {
public:
    plain_table() : slots_(16) {}

    void store(const char *key, I32 klen, void *value) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        const U32 hash = hv_hash_key(key, klen);
        slot &s = probe(key, klen, hash);
        if (!s.value) {
            s.key.assign(key, static_cast<size_t>(klen));
            s.hash = hash;
            ++used_;
        }
        s.value = value;
    }

    void *fetch(const char *key, I32 klen) {
        const U32 hash = hv_hash_key(key, klen);
        return probe(key, klen, hash).value;
    }

    template <class Visit>
    void each(Visit &&visit) const {
        for (const slot &s : slots_)
            if (s.value) visit(s.key, s.value);
    }

private:
    struct slot {
        std::string key;
        U32 hash = 0;
        void *value = nullptr;  // null: the slot is free
    };

    size_t home(U32 hash) const {
        return static_cast<size_t>((static_cast<uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    slot &probe(const char *key, I32 klen, U32 hash) {
        const size_t mask = slots_.size() - 1;
        for (size_t i = home(hash);; i = (i + 1) & mask) {
            slot &s = slots_[i];
            if (!s.value) return s;
            if (s.hash == hash && s.key.size() == static_cast<size_t>(klen) &&
                std::memcmp(s.key.data(), key, static_cast<size_t>(klen)) == 0)
                return s;
        }
    }

    void grow() {
        std::vector<slot> old(2 * slots_.size());
        old.swap(slots_);
        --shift_;
        for (slot &s : old) {
            if (!s.value) continue;
            slot &target = probe(s.key.data(), static_cast<I32>(s.key.size()), s.hash);
            target = std::move(s);
        }
    }

    std::vector<slot> slots_;
    size_t used_ = 0;
    int shift_ = 60;  // 64 - log2(slot count)
};

// ---------------------------------------------------------------- numbers

// A number stored and formatted anew each round (as printing a loop
// counter does): the value keeps its body and text buffer.
template <class Number, class Store>
void format_numbers(benchmark::State &state, Number first, Number step, Store store) {
    SV *sv = new_sv(0);
    Number n = first;
    size_t bytes = 0;
    {
        op_report report(state, 1);
        for (auto _ : state) {
            store(sv, n);
            n += step;
            STRLEN len;
            benchmark::DoNotOptimize(sv_2pv(sv, &len));
            bytes += len;
        }
    }
    benchmark::DoNotOptimize(bytes);
    sv_free(sv);
}

void BM_format_integer(benchmark::State &state) { format_numbers<IV>(state, 1234567, 1, sv_setiv); }
BENCHMARK(BM_format_integer);

// A float with a fraction goes through "%.15g".
void BM_format_double(benchmark::State &state) { format_numbers<NV>(state, 3.14159265358979, 1.25, sv_setnv); }
BENCHMARK(BM_format_double);

// The bare C library call the double formatting is built on.
void BM_yardstick_snprintf_double(benchmark::State &state) {
    NV n = 3.14159265358979;
    char buf[32];
    op_report report(state, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.15g", n));
        n += 1.25;
    }
}
BENCHMARK(BM_yardstick_snprintf_double);

// A string of digits read as an integer / as a float: each round stores the
// text anew, so the cached number is dropped and the parse really runs.
template <class Read>
void parse_numbers(benchmark::State &state, const char *const *texts, size_t count, Read read) {
    SV *sv = new_sv(0);
    sv_setpvn(sv, "000000000000000000000000", 24);  // the buffer is there from the start
    size_t k = 0;
    double sum = 0;
    {
        op_report report(state, 1);
        for (auto _ : state) {
            const char *text = texts[k];
            k = k + 1 == count ? 0 : k + 1;
            sv_setpvn(sv, text, std::strlen(text));
            sum += static_cast<double>(read(sv));
        }
    }
    benchmark::DoNotOptimize(sum);
    sv_free(sv);
}

const char *const integer_texts[] = {"0", "42", "-17", "123456", "987654321", "-2147483648", "9000000000000000001"};
const char *const float_texts[] = {"3.14159", "-0.5", "2.5e10", "1e-7", "123456.789", "0.000123", "6.02214076e23"};

void BM_parse_integer_iv(benchmark::State &state) {
    parse_numbers(state, integer_texts, std::size(integer_texts), sv_2iv);
}
BENCHMARK(BM_parse_integer_iv);

void BM_parse_integer_nv(benchmark::State &state) {
    parse_numbers(state, integer_texts, std::size(integer_texts), sv_2nv);
}
BENCHMARK(BM_parse_integer_nv);

void BM_parse_float_nv(benchmark::State &state) {
    parse_numbers(state, float_texts, std::size(float_texts), sv_2nv);
}
BENCHMARK(BM_parse_float_nv);

// A conversion already cached: the readers return the cached form.
void BM_cached_conversions(benchmark::State &state) {
    SV *integer = newSViv(1234567);
    SV *text = newSVpv("2.5", 3);
    STRLEN len;
    sv_2pv(integer, &len);
    sv_2nv(text);
    double sum = 0;
    {
        op_report report(state, 2);
        for (auto _ : state) {
            sum += static_cast<double>(SvPV(integer, &len)[0]) + SvNV(text);
            benchmark::ClobberMemory();
        }
    }
    benchmark::DoNotOptimize(sum);
    sv_free(integer);
    sv_free(text);
}
BENCHMARK(BM_cached_conversions);

// ---------------------------------------------------------------- strings

// 10^6 appends of 8 bytes to a value that starts empty.
void BM_append(benchmark::State &state) {
    op_report report(state, big);
    for (auto _ : state) {
        SV *sv = new_sv(0);
        for (size_t i = 0; i < big; ++i) sv_catpvn(sv, "abcdefgh", 8);
        benchmark::DoNotOptimize(SvCUR(sv));
        report.pause();
        sv_free(sv);
        report.resume();
    }
}
BENCHMARK(BM_append)->Unit(benchmark::kMillisecond);

// Two values appended to in turn, so that neither buffer can grow in place
// into free memory behind it.
void BM_append_two_in_turn(benchmark::State &state) {
    op_report report(state, big);
    for (auto _ : state) {
        SV *first = new_sv(0);
        SV *second = new_sv(0);
        for (size_t i = 0; i < big / 2; ++i) {
            sv_catpvn(first, "abcdefgh", 8);
            sv_catpvn(second, "abcdefgh", 8);
        }
        benchmark::DoNotOptimize(SvCUR(first) + SvCUR(second));
        report.pause();
        sv_free(first);
        sv_free(second);
        report.resume();
    }
}
BENCHMARK(BM_append_two_in_turn)->Unit(benchmark::kMillisecond);

void BM_yardstick_string_append(benchmark::State &state) {
    op_report report(state, big);
    for (auto _ : state) {
        std::string s;
        for (size_t i = 0; i < big; ++i) s.append("abcdefgh", 8);
        benchmark::DoNotOptimize(s.data());
        report.pause();
        s = std::string();
        report.resume();
    }
}
BENCHMARK(BM_yardstick_string_append)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- arrays

// The elements pushed are one shared value, so the figures are the array's
// own cost and not that of making values.
void BM_array_push(benchmark::State &state) {
    SV *element = newSViv(7);
    op_report report(state, big);
    for (auto _ : state) {
        AV *av = newAV();
        for (size_t i = 0; i < big; ++i) av_push(av, sv_refcnt_inc(element));
        benchmark::DoNotOptimize(av_len(av));
        report.pause();
        sv_free(av);
        report.resume();
    }
    sv_free(element);
}
BENCHMARK(BM_array_push)->Unit(benchmark::kMillisecond);

void BM_yardstick_vector_push(benchmark::State &state) {
    SV *element = &sv_undef;
    op_report report(state, big);
    for (auto _ : state) {
        std::vector<SV *> v;
        for (size_t i = 0; i < big; ++i) v.push_back(element);
        benchmark::DoNotOptimize(v.data());
        report.pause();
        v = std::vector<SV *>();
        report.resume();
    }
}
BENCHMARK(BM_yardstick_vector_push)->Unit(benchmark::kMillisecond);

AV *filled_array(SV *element) {
    AV *av = newAV();
    for (size_t i = 0; i < big; ++i) av_push(av, sv_refcnt_inc(element));
    return av;
}

void BM_array_shift(benchmark::State &state) {
    SV *element = newSViv(7);
    op_report report(state, big);
    for (auto _ : state) {
        report.pause();
        AV *av = filled_array(element);
        report.resume();
        for (size_t i = 0; i < big; ++i) sv_free(av_shift(av));
        report.pause();
        sv_free(av);
        report.resume();
    }
    sv_free(element);
}
BENCHMARK(BM_array_shift)->Unit(benchmark::kMillisecond);

// Fetches of every element, in the shuffled key order and in index order.
void array_fetch(benchmark::State &state, bool shuffled) {
    SV *element = newSViv(7);
    AV *av = filled_array(element);
    const std::vector<uint32_t> &order = keys().order;
    size_t found = 0;
    {
        op_report report(state, big);
        for (auto _ : state)
            for (size_t i = 0; i < big; ++i)
                found += av_fetch(av, static_cast<I32>(shuffled ? order[i] : i), 0) != nullptr;
    }
    benchmark::DoNotOptimize(found);
    sv_free(av);
    sv_free(element);
}

void BM_array_fetch_in_order(benchmark::State &state) { array_fetch(state, false); }
BENCHMARK(BM_array_fetch_in_order)->Unit(benchmark::kMillisecond);

void BM_array_fetch_shuffled(benchmark::State &state) { array_fetch(state, true); }
BENCHMARK(BM_array_fetch_shuffled)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- hashes
// Each table is used through the same four steps, so that the interpreter's
// hash and the yardstick run exactly the same loops.

// The interpreter's hash; the values stored are one shared value.
struct vesk_hash {
    HV *hv = newHV();
    SV *value;
    explicit vesk_hash(SV *shared) : value(shared) {}
    vesk_hash(const vesk_hash &) = delete;
    vesk_hash &operator=(const vesk_hash &) = delete;
    ~vesk_hash() { sv_free(hv); }
    void store(const char *key, I32 klen) { hv_store(hv, key, klen, sv_refcnt_inc(value), 0); }
    bool fetch(const char *key, I32 klen) { return hv_fetch(hv, key, klen, 0) != nullptr; }
    template <class Visit>
    void each(Visit &&visit) {
        hv_iterinit(hv);
        char *key;
        I32 len;
        while (SV *val = hv_iternext_pair(hv, &key, &len)) visit(key, static_cast<size_t>(len), val);
    }
};

struct yardstick_table {
    plain_table table;
    int value = 7;
    explicit yardstick_table(SV *) {}
    void store(const char *key, I32 klen) { table.store(key, klen, &value); }
    bool fetch(const char *key, I32 klen) { return table.fetch(key, klen) != nullptr; }
    template <class Visit>
    void each(Visit &&visit) {
        table.each([&](const std::string &key, void *val) { visit(key.data(), key.size(), val); });
    }
};

SV *shared_value() {
    static SV *value = newSViv(7);
    return value;
}

template <class Table>
void fill(Table &table) {
    const key_set &set = keys();
    for (size_t i = 0; i < set.size(); ++i) table.store(set.key(i), set.len(i));
}

// 10^6 distinct keys stored into a new table, in increasing order.
template <class Table>
void BM_store(benchmark::State &state) {
    op_report report(state, keys().size());
    for (auto _ : state) {
        auto *table = new Table(shared_value());
        fill(*table);
        report.pause();
        delete table;
        report.resume();
    }
}
BENCHMARK(BM_store<vesk_hash>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_store<yardstick_table>)->Unit(benchmark::kMillisecond);

// Every key fetched once: in a fixed shuffled order (each lookup goes to
// memory), or in the order stored (neighbouring keys, neighbouring buckets).
template <class Table, bool shuffled>
void BM_fetch(benchmark::State &state) {
    const key_set &set = keys();
    Table table(shared_value());
    fill(table);
    size_t found = 0;
    {
        op_report report(state, set.size());
        for (auto _ : state)
            for (size_t n = 0; n < set.size(); ++n) {
                const size_t i = shuffled ? set.order[n] : n;
                found += table.fetch(set.key(i), set.len(i));
            }
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_fetch<vesk_hash, true>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fetch<yardstick_table, true>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fetch<vesk_hash, false>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fetch<yardstick_table, false>)->Unit(benchmark::kMillisecond);

// Every entry visited with its key and value.
template <class Table>
void BM_iterate(benchmark::State &state) {
    Table table(shared_value());
    fill(table);
    size_t bytes = 0;
    {
        op_report report(state, keys().size());
        for (auto _ : state)
            table.each([&](const char *key, size_t len, const void *val) {
                bytes += len + (val != nullptr);
                benchmark::DoNotOptimize(key[0]);
            });
    }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_iterate<vesk_hash>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_iterate<yardstick_table>)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    interp_construct(interp_alloc());
    create_main_package();
    keys();  // built before any timing
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
