#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerReply.h"
#include "platform/data/MemTable.h"
#include "platform/data/PayloadReader.h"
#include "platform/data/StoreArena.h"
#include "platform/net/Base64.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>

#if DELIVERY_BENCH_NLOHMANN
#include <nlohmann/json.hpp>
#endif
#if DELIVERY_BENCH_SIMDJSON
#include <simdjson.h>
#endif

// A large list page as the server sends it: 100,000 delivery-note lines of 20 columns,
// text with Chinese written as \u escapes, money as decimal numbers, dates as date-times.
namespace {
constexpr int kPayloadRows = 100000;

// The server's string form: every character below U+0020 or from U+0080 up as \uXXXX.
void appendString(QByteArray &out, const QString &s)
{
    static const char kHexDigits[] = "0123456789ABCDEF";
    out += '"';
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
        if (c == '"' || c == '\\' || c == '/') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x80) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHexDigits[(c >> shift) & 15];
        } else {
            out += char(c);
        }
    }
    out += '"';
}

void appendMoney(QByteArray &out, qint64 cents, int decimals)
{
    out += QByteArray::number(cents / 100);
    out += '.';
    const QByteArray frac = QByteArray::number(cents % 100).rightJustified(2, '0');
    out += frac;
    out += QByteArray(decimals - 2, '0');
}

struct Fixture
{
    QByteArray stream;
    QByteArray base64;
    QByteArray body; // the reply as the server sends it
};

Fixture makeFixture()
{
    struct Col
    {
        const char *name;
        const char *type;
        int size;
    };
    const Col cols[20] = {
        {"billid", "Int32", 0},
        {"billcode", "WideString", 30},
        {"billdate", "DateTime", 0},
        {"custid", "Int32", 0},
        {"custname", "WideString", 60},
        {"goodsid", "Int32", 0},
        {"goodscode", "WideString", 20},
        {"goodsname", "WideString", 100},
        {"spec", "WideString", 50},
        {"unit", "WideString", 10},
        {"qty", "FmtBCD", 0},
        {"price", "Currency", 0},
        {"amount", "Currency", 0},
        {"taxrate", "FmtBCD", 0},
        {"staffid", "Int32", 0},
        {"staffname", "WideString", 20},
        {"createtime", "DateTimeStamp", 0},
        {"deliverdate", "DateTime", 0},
        {"billstate", "Int16", 0},
        {"remark", "WideMemo", 0},
    };
    const QStringList customers = {QStringLiteral("上海鑫达贸易有限公司"), QStringLiteral("杭州百味食品商行"),
                                   QStringLiteral("南京华润超市"), QStringLiteral("苏州永辉便利店连锁")};
    const QStringList goods = {QStringLiteral("农夫山泉天然饮用水"), QStringLiteral("康师傅红烧牛肉面"),
                               QStringLiteral("伊利纯牛奶"), QStringLiteral("青岛啤酒经典"),
                               QStringLiteral("金龙鱼调和油")};
    const QStringList specs = {QStringLiteral("550ml×24瓶"), QStringLiteral("105g×12袋"),
                               QStringLiteral("250ml×16盒"), QStringLiteral("5L×4桶")};
    const QStringList units = {QStringLiteral("箱"), QStringLiteral("件"), QStringLiteral("桶")};
    const QStringList staff = {QStringLiteral("张伟"), QStringLiteral("王芳"), QStringLiteral("李娜娜")};
    const QStringList remarks = {QStringLiteral("请于上午送达，联系仓库王经理"),
                                 QStringLiteral("客户要求开专票"), QStringLiteral("货到付款")};

    QByteArray s;
    s.reserve(64 << 20);
    s += R"({"FDBS":{"Version":16,"Manager":{"UpdatesRegistry":true,"TableList":[{"class":"Table",)"
         R"("Name":"saleinfo","SourceName":"saleinfo","SourceID":1,"TabID":0,"EnforceConstraints":false,)"
         R"("MinimumCapacity":50,"CheckNotNull":false,"ColumnList":[)";
    for (int c = 0; c < 20; ++c) {
        if (c)
            s += ',';
        s += R"({"class":"Column","Name":")";
        s += cols[c].name;
        s += R"(","SourceName":")";
        s += cols[c].name;
        s += R"(","SourceID":)" + QByteArray::number(c + 1) + R"(,"DataType":")" + cols[c].type + '"';
        if (cols[c].size)
            s += R"(,"Size":)" + QByteArray::number(cols[c].size);
        s += R"(,"Searchable":true,"AllowNull":true,"Base":true,"OAllowNull":true,"OInUpdate":true,)"
             R"("OInWhere":true,"OriginTabName":"saleinfo","OriginColName":")";
        s += cols[c].name;
        s += R"("})";
    }
    s += R"(],"ConstraintList":[],"ViewList":[],"RowList":[)";

    std::mt19937 rng(20230807);
    auto pick = [&](const QStringList &l) { return l[int(rng() % l.size())]; };
    for (int r = 0; r < kPayloadRows; ++r) {
        if (r)
            s += ',';
        const int day = 1 + int(rng() % 28);
        const int hour = int(rng() % 24), minute = int(rng() % 60), second = int(rng() % 60);
        const QByteArray date = "202308" + QByteArray::number(day).rightJustified(2, '0');
        const QByteArray clock =
            QByteArray::number(hour * 10000 + minute * 100 + second).rightJustified(6, '0');
        const qint64 qtyCents = 100 * (1 + qint64(rng() % 200));
        const qint64 priceCents = 100 + qint64(rng() % 20000);
        s += R"({"RowID":)" + QByteArray::number(r) + R"(,"Original":{"billid":)" + QByteArray::number(r + 1);
        s += R"(,"billcode":"XS)" + date + '-' + QByteArray::number(r % 1000).rightJustified(4, '0') + '"';
        s += R"(,"billdate":")" + date + 'T' + clock + '"';
        s += R"(,"custid":)" + QByteArray::number(1000 + rng() % 500);
        s += R"(,"custname":)";
        appendString(s, pick(customers));
        s += R"(,"goodsid":)" + QByteArray::number(rng() % 20000);
        s += R"(,"goodscode":"G)" + QByteArray::number(rng() % 10000000).rightJustified(7, '0') + '"';
        s += R"(,"goodsname":)";
        appendString(s, pick(goods));
        s += R"(,"spec":)";
        appendString(s, pick(specs));
        s += R"(,"unit":)";
        appendString(s, pick(units));
        s += R"(,"qty":)";
        appendMoney(s, qtyCents, 2);
        s += R"(,"price":)";
        appendMoney(s, priceCents, 4);
        s += R"(,"amount":)";
        appendMoney(s, qtyCents * priceCents / 100, 2);
        s += R"(,"taxrate":0.13,"staffid":)" + QByteArray::number(1 + rng() % 40);
        s += R"(,"staffname":)";
        appendString(s, pick(staff));
        s += R"(,"createtime":")" + date + 'T' + clock + '.' +
             QByteArray::number(rng() % 1000).rightJustified(3, '0') + '"';
        s += R"(,"deliverdate":"202309)" + QByteArray::number(day).rightJustified(2, '0') + '"';
        s += R"(,"billstate":)" + QByteArray::number(rng() % 4);
        if (r % 3 == 0) { // most lines carry no remark: the member is left out
            s += R"(,"remark":)";
            appendString(s, pick(remarks));
        }
        s += "}}";
    }
    s += R"(]}],"RelationList":[],"UpdatesJournal":{"Changes":[]}}}})";
    const QByteArray base64 = Base64::encodeLines(s);
    // The line breaks written as JSON escapes (QByteArray::replace moves the tail each time).
    QByteArray body = R"({"result":[{"datacontent":")";
    body.reserve(base64.size() * 41 / 40 + 100);
    for (qsizetype at = 0; at < base64.size();) {
        const qsizetype cr = base64.indexOf("\r\n", at);
        const qsizetype end = cr < 0 ? base64.size() : cr;
        body.append(base64.constData() + at, end - at);
        if (cr < 0)
            break;
        body.append("\\r\\n");
        at = cr + 2;
    }
    body += R"(","datapage":1,"datacount":100000}]})";
    return {s, base64, body};
}

const Fixture &fixture()
{
    static const Fixture f = makeFixture();
    return f;
}

void reportSizes(benchmark::State &state, const MemTable &table, const Fixture &f)
{
    if (table.rowCount() != kPayloadRows || table.columnCount() != 20)
        state.SkipWithError("the table does not hold the stream's rows");
    state.SetItemsProcessed(state.iterations() * kPayloadRows);
    state.counters["stream_MB/s"] =
        benchmark::Counter(double(f.stream.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["payload_B/row"] = double(f.stream.size()) / kPayloadRows;
    state.counters["memory_B/row"] = double(table.memoryBytes()) / kPayloadRows;
}

// Base64 text to a loaded table: what a list page costs the client after the request.
void BM_PayloadDecodeAndLoad(benchmark::State &state)
{
    const Fixture &f = fixture();
    std::optional<MemTable> table;
    QByteArray stream;
    for (auto _ : state) {
        state.PauseTiming(); // the previous result's release is not part of the load
        table.emplace();
        stream = QByteArray();
        state.ResumeTiming();
        stream = Base64::decode(f.base64);
        if (!PayloadReader::load(*table, stream)) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(table->rowCount());
    }
    state.SetBytesProcessed(state.iterations() * f.base64.size());
    reportSizes(state, *table, f);
}
BENCHMARK(BM_PayloadDecodeAndLoad)->Unit(benchmark::kMillisecond);

// The reader alone, on the decoded stream.
void BM_PayloadLoad(benchmark::State &state)
{
    const Fixture &f = fixture();
    std::optional<MemTable> table;
    for (auto _ : state) {
        state.PauseTiming();
        table.emplace();
        state.ResumeTiming();
        if (!PayloadReader::load(*table, f.stream)) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(table->rowCount());
    }
    state.SetBytesProcessed(state.iterations() * f.stream.size());
    reportSizes(state, *table, f);
}
BENCHMARK(BM_PayloadLoad)->Unit(benchmark::kMillisecond);
// The whole client path after the transfer: the reply body as received, its result
// object, the datacontent text and the table. Cold: the memory freed by the previous
// iteration goes back to the system first, so the pages the load touches are fresh, as
// in a client that has not read such a list before.
// The body as the transfer leaves it: the reply's alone.
QByteArray receivedBody(const Fixture &f)
{
    QByteArray received = f.body;
    received.detach();
    return received;
}

bool replyToTable(QByteArray received, MemTable &table)
{
    ServerReply reply = ServerReply::fromBody(received);
    received = QByteArray();
    QByteArrayView content;
    return reply.readBase64View(QStringLiteral("datacontent"), content) && LoadDataContent(table, content);
}

// Memory given back to the system: the table stores' kept block and the heap's free pages.
void releaseMemory()
{
    StoreArena::releaseSpare();
    malloc_trim(0);
}

// Warm: a list read before in this process, as the peer's warm case has parsed before.
void BM_ReplyToTable(benchmark::State &state)
{
    const Fixture &f = fixture();
    const bool cold = state.range(0) != 0;
    std::optional<MemTable> table;
    if (!cold) {
        MemTable before;
        replyToTable(receivedBody(f), before);
    }
    for (auto _ : state) {
        state.PauseTiming();
        table.emplace();
        QByteArray received = receivedBody(f);
        if (cold)
            releaseMemory();
        state.ResumeTiming();
        if (!replyToTable(std::move(received), *table)) {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(table->rowCount());
    }
    state.SetBytesProcessed(state.iterations() * f.body.size());
    state.counters["body_MB"] = double(f.body.size()) / 1e6;
    reportSizes(state, *table, f);
}
BENCHMARK(BM_ReplyToTable)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

long payloadBenchMinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The same path split in its steps (wall time per step, medians over the iterations), to
// show where a list page's time goes: the JSON step, the Base64 decode, the table load and
// the release of the reply, and the fresh pages (minor faults) the load touches.
void BM_ReplyToTablePhases(benchmark::State &state)
{
    const Fixture &f = fixture();
    const bool cold = state.range(0) != 0;
    std::optional<MemTable> table;
    std::vector<double> json, base64, load, release, faults;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    if (!cold) {
        MemTable before;
        replyToTable(receivedBody(f), before);
    }
    for (auto _ : state) {
        state.PauseTiming();
        table.emplace();
        QByteArray received = receivedBody(f);
        if (cold)
            releaseMemory();
        state.ResumeTiming();
        const long faultsBefore = payloadBenchMinorFaults();
        const auto t0 = Clock::now();
        std::optional<ServerReply> reply = ServerReply::fromBody(received);
        received = QByteArray();
        const auto t1 = Clock::now();
        QByteArrayView content;
        if (!reply->readBase64View(QStringLiteral("datacontent"), content)) {
            state.SkipWithError("no datacontent");
            return;
        }
        const auto t2 = Clock::now();
        if (!LoadDataContent(*table, content)) {
            state.SkipWithError("load failed");
            return;
        }
        const auto t3 = Clock::now();
        faults.push_back(double(payloadBenchMinorFaults() - faultsBefore));
        reply.reset();
        const auto t4 = Clock::now();
        json.push_back(ms(t0, t1));
        base64.push_back(ms(t1, t2));
        load.push_back(ms(t2, t3));
        release.push_back(ms(t3, t4));
    }
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + qsizetype(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["json_ms"] = median(json);
    state.counters["base64_ms"] = median(base64);
    state.counters["load_ms"] = median(load);
    state.counters["release_ms"] = median(release);
    state.counters["fresh_pages"] = median(faults);
    state.SetBytesProcessed(state.iterations() * f.body.size());
}
BENCHMARK(BM_ReplyToTablePhases)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reply body's JSON step alone: the result object with the datacontent member found.
void BM_ReplyJson(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state) {
        ServerReply reply = ServerReply::fromBody(f.body);
        benchmark::DoNotOptimize(reply.result());
    }
    state.SetBytesProcessed(state.iterations() * f.body.size());
}
BENCHMARK(BM_ReplyJson)->Unit(benchmark::kMillisecond);

// Peers on the same bytes. They build a document tree and stop there: the table is not
// filled, so they show the lower bound of a path through that parser.
#if DELIVERY_BENCH_NLOHMANN
void BM_ReplyJson_Nlohmann(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state) {
        const nlohmann::ordered_json doc =
            nlohmann::ordered_json::parse(f.body.constData(), f.body.constData() + f.body.size());
        benchmark::DoNotOptimize(doc["result"][0]["datacontent"].get_ref<const std::string &>().size());
    }
    state.SetBytesProcessed(state.iterations() * f.body.size());
}
BENCHMARK(BM_ReplyJson_Nlohmann)->Unit(benchmark::kMillisecond);

void BM_PayloadLoad_Nlohmann(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state) {
        const nlohmann::ordered_json doc =
            nlohmann::ordered_json::parse(f.stream.constData(), f.stream.constData() + f.stream.size());
        benchmark::DoNotOptimize(doc["FDBS"]["Manager"]["TableList"][0]["RowList"].size());
    }
    state.SetBytesProcessed(state.iterations() * f.stream.size());
}
BENCHMARK(BM_PayloadLoad_Nlohmann)->Unit(benchmark::kMillisecond);

void BM_ReplyToTable_Nlohmann(benchmark::State &state)
{
    const Fixture &f = fixture();
    const bool cold = state.range(0) != 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
        }
        const nlohmann::ordered_json reply =
            nlohmann::ordered_json::parse(f.body.constData(), f.body.constData() + f.body.size());
        const std::string &text = reply["result"][0]["datacontent"].get_ref<const std::string &>();
        const QByteArray stream = Base64::decode(QByteArrayView(text.data(), qsizetype(text.size())));
        const nlohmann::ordered_json doc =
            nlohmann::ordered_json::parse(stream.constData(), stream.constData() + stream.size());
        benchmark::DoNotOptimize(doc["FDBS"]["Manager"]["TableList"][0]["RowList"].size());
    }
    state.SetBytesProcessed(state.iterations() * f.body.size());
}
BENCHMARK(BM_ReplyToTable_Nlohmann)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

#if DELIVERY_BENCH_SIMDJSON
// simdjson reads only padded input: the copies are made outside the timing, in its favour.
void BM_ReplyJson_Simdjson(benchmark::State &state)
{
    const Fixture &f = fixture();
    const simdjson::padded_string body(f.body.constData(), size_t(f.body.size()));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element doc;
        if (parser.parse(body).get(doc) != simdjson::SUCCESS) {
            state.SkipWithError("parse failed");
            return;
        }
        std::string_view text;
        if (doc["result"].at(0)["datacontent"].get(text) != simdjson::SUCCESS) {
            state.SkipWithError("no datacontent");
            return;
        }
        benchmark::DoNotOptimize(text.size());
    }
    state.SetBytesProcessed(state.iterations() * f.body.size());
}
BENCHMARK(BM_ReplyJson_Simdjson)->Unit(benchmark::kMillisecond);

void BM_PayloadLoad_Simdjson(benchmark::State &state)
{
    const Fixture &f = fixture();
    const simdjson::padded_string stream(f.stream.constData(), size_t(f.stream.size()));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element doc;
        if (parser.parse(stream).get(doc) != simdjson::SUCCESS) {
            state.SkipWithError("parse failed");
            return;
        }
        benchmark::DoNotOptimize(doc["FDBS"]["Manager"]["TableList"].at(0)["RowList"].get_array().size());
    }
    state.SetBytesProcessed(state.iterations() * f.stream.size());
}
BENCHMARK(BM_PayloadLoad_Simdjson)->Unit(benchmark::kMillisecond);

// Warm: the parsers and the stream's buffer kept from one reply to the next, as a client
// keeping them would, and used once before; cold: fresh ones on memory given back to the
// system first, as ours is measured cold.
void BM_ReplyToTable_Simdjson(benchmark::State &state)
{
    const Fixture &f = fixture();
    const bool cold = state.range(0) != 0;
    const simdjson::padded_string body(f.body.constData(), size_t(f.body.size()));
    std::optional<simdjson::dom::parser> parser, streamParser;
    QByteArray stream;
    // One reply: the number of rows of its table, -1 when it failed.
    const auto round = [&]() -> qint64 {
        if (!parser)
            parser.emplace();
        if (!streamParser)
            streamParser.emplace();
        simdjson::dom::element reply;
        std::string_view text;
        if (parser->parse(body).get(reply) != simdjson::SUCCESS ||
            reply["result"].at(0)["datacontent"].get(text) != simdjson::SUCCESS)
            return -1;
        // The text holds no escapes any more: its line breaks are skipped as in the written form.
        const QByteArrayView written(text.data(), qsizetype(text.size()));
        const qsizetype room = written.size() / 4 * 3 + 3 + qsizetype(simdjson::SIMDJSON_PADDING);
        if (stream.size() < room)
            stream.resize(room);
        const qsizetype size = Base64::decodeJsonStringTo(written, stream.data());
        if (size != f.stream.size())
            return -1;
        simdjson::dom::element doc;
        if (streamParser->parse(stream.constData(), size_t(size), false).get(doc) != simdjson::SUCCESS)
            return -1;
        return qint64(doc["FDBS"]["Manager"]["TableList"].at(0)["RowList"].get_array().size());
    };
    if (!cold)
        round();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            parser.reset();
            streamParser.reset();
            stream = QByteArray();
            malloc_trim(0);
            state.ResumeTiming();
        }
        const qint64 rows = round();
        if (rows != kPayloadRows) {
            state.SkipWithError("parse failed");
            return;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetBytesProcessed(state.iterations() * f.body.size());
}
BENCHMARK(BM_ReplyToTable_Simdjson)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif
} // namespace
