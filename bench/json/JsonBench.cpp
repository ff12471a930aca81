// Parse and write a 20 MB document of the object-graph shape (a project file with
// areas and area items, back references, GUIDs, dates, Base64 text, numbers of
// every form, some non-ASCII and escaped text), against nlohmann/json on the same
// text in the same run. The closing lines give our time over nlohmann's.

#include "bench/support/RatioReporter.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <string>

namespace {

// Builds one JSON text from a fixed seed and times reading and writing it with both libraries.
// DocumentBuilder appends to a single string, handing out ids and random values as it goes, and
// DocumentText keeps the result for the whole run. The parse benchmarks read that text, its byte
// copy or its QString form, while the write benchmarks first parse it outside the timed loop and
// then write the tree. Main builds the text before the benchmarks start, runs them through a
// RatioReporter and asks it for two ratios by benchmark name.
constexpr size_t TargetSize = 20u * 1024u * 1024u;

class DocumentBuilder {
public:
    std::string Build() {
        // Size is checked only between areas, so the text passes the target by up to one area and
        // the closing brackets. The extra 64 KB takes that overshoot without growing the string
        // again.
        m_out.reserve(TargetSize + 64 * 1024);
        m_out += "{\"$typename\":\"IBF_File\",\"$id\":1,\"$selfcontained\":true,";
        Pair("ID", Guid());
        Pair("Name", "Gymnasium Nordstadt \xE2\x80\x93 Bauabschnitt 2");
        Pair("FileMeasures", Base64Text(600));
        Pair("CreatedDate", "2024-05-01T10:00:00.000Z");
        m_out += "\"Program\":{\"$typename\":\"IBF_Program\",\"$id\":" + std::to_string(++m_id) + ",\"ID\":\"" +
                 Guid() + "\"},\"VisibleToUsers\":null,\"Areas\":[";
        for (int area = 0; m_out.size() < TargetSize; ++area) {
            if (area)
                m_out += ',';
            Area(area);
        }
        m_out += "]}";
        return m_out;
    }

private:
    std::string m_out;
    // The last id handed out. The root writes its id 1 as a literal, so the program gets 2, the
    // first area 3, its 40 items 4 to 43 and the second area 44.
    int m_id = 1;
    // Must not be zero: the shifts and XORs in Next would then return zero forever.
    uint64_t m_seed = 0x9E3779B97F4A7C15ull;

    // A xorshift generator. The values depend on the order of calls, so one more draw anywhere
    // changes the text after it.
    uint64_t Next() {
        m_seed ^= m_seed << 13;
        m_seed ^= m_seed >> 7;
        m_seed ^= m_seed << 17;
        return m_seed;
    }
    std::string Guid() {
        static const char hex[] = "0123456789ABCDEF";
        std::string g = "{";
        const int groups[] = {8, 4, 4, 4, 12};
        for (int i = 0; i < 5; ++i) {
            if (i)
                g += '-';
            for (int k = 0; k < groups[i]; ++k)
                g += hex[Next() % 16];
        }
        return g + "}";
    }
    // Gives random letters in Base64 form, not an encoding of real data: 600 bytes become 800
    // letters with ten line breaks. The breaks are written as the JSON escapes \r\n, because a raw
    // line break is not allowed inside a JSON string.
    std::string Base64Text(int bytes) {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string text;
        int chars = bytes * 4 / 3;
        for (int i = 0; i < chars; ++i) {
            if (i && i % 76 == 0)
                text += "\\r\\n";
            text += alphabet[Next() % 64];
        }
        return text + "==";
    }
    // The value goes in unescaped, so callers must pass text already valid inside a JSON string.
    // The comma is always written, so another member has to follow.
    void Pair(const char* name, const std::string& value) {
        m_out += '"';
        m_out += name;
        m_out += "\":\"";
        m_out += value;
        m_out += "\",";
    }
    // Writes the value without quotes, for numbers, literals, arrays and references; the last
    // member of an object must pass true to leave out the comma.
    void Raw(const char* name, const std::string& value, bool last = false) {
        m_out += '"';
        m_out += name;
        m_out += "\":";
        m_out += value;
        if (!last)
            m_out += ',';
    }
    // One draw picks among eight forms: integer, fraction, a value beyond signed 32 bits,
    // exponents of both signs, negative and zero. A draw of 42 in case 5 gives -42.25.
    std::string Number() {
        switch (Next() % 8) {
        case 0: return std::to_string(Next() % 100);
        case 1: return std::to_string(Next() % 100000) + "." + std::to_string(Next() % 100);
        case 2: return "0.1";
        case 3: return "3000000000";
        case 4: return "1E15";
        case 5: {
            std::string text = std::to_string(Next() % 1000);
            text.insert(0, 1, '-');
            return text.append(".25");
        }
        case 6: return "5E-6";
        default: return "0";
        }
    }
    void Area(int index) {
        // Kept in a local because the items raise m_id further, while their back references need
        // the area's own id.
        const int areaId = ++m_id;
        m_out += "{\"$typename\":\"IBF_Area\",\"$id\":" + std::to_string(areaId) + ",";
        Pair("ID", Guid());
        Pair("Name", index % 3 ? "Flur " + std::to_string(index) : "B\xC3\xBC" "ro " + std::to_string(index));
        Raw("File", "{\"$ref\":1}");
        Raw("SquareFeet", Number());
        Pair("Tags", "");
        m_out += "\"Items\":[";
        for (int item = 0; item < 40; ++item) {
            if (item)
                m_out += ',';
            Item(areaId, item);
        }
        m_out += "]}";
    }
    void Item(int areaId, int index) {
        m_out += "{\"$typename\":\"IBF_AreaItem\",\"$id\":" + std::to_string(++m_id) + ",";
        Pair("ID", Guid());
        std::string hash;
        for (int i = 0; i < 32; ++i)
            hash += "0123456789abcdef"[Next() % 16];
        Pair("AreaItemHashID", hash);
        Pair("ClassIdentifier", index % 2 ? "LIGHTING" : "HVAC");
        Raw("Area", "{\"$ref\":" + std::to_string(areaId) + "}");
        Pair("S100_1", "Leuchte T8 " + std::to_string(index));
        Pair("S100_2", "Hersteller \xC3\x84" "lteres Modell");
        Pair("S100_3", "");
        Pair("S100_4", "Raum " + std::to_string(Next() % 400));
        // The doubled backslashes reach the document as JSON escapes, so a parser has to unescape
        // this string.
        Pair("S8000_1", "Notiz mit \\\"Anf\xC3\xBChrung\\\" und\\nZeilenumbruch");
        Raw("I1", std::to_string(Next() % 50));
        Raw("I2", std::to_string(Next() % 5000));
        Raw("F1", Number());
        Raw("F2", Number());
        Raw("F3", Number());
        Raw("B1", Next() % 2 ? "true" : "false");
        Raw("B2", "false");
        Pair("LastModifiedDate", "2024-05-0" + std::to_string(1 + Next() % 9) + "T08:15:30.250Z");
        Raw("Quantity", std::to_string(1 + Next() % 12));
        Raw("OtherCosts", "0");
        Raw("Organization", "null");
        Raw("ControlledItems", "[]", true);
        m_out += '}';
    }
};

// Built on the first call, which main makes before running the benchmarks, so no timing includes
// it.
const std::string& DocumentText() {
    static const std::string text = DocumentBuilder().Build();
    return text;
}

const QByteArray& DocumentBytes() {
    static const QByteArray bytes = QByteArray::fromStdString(DocumentText());
    return bytes;
}

// Counts the UTF-8 size for the QString benchmarks too, so all rates refer to the same number of
// bytes.
void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DocumentText().size()));
}

void BM_ParseOurs(benchmark::State& state) {
    const QByteArray& bytes = DocumentBytes();
    for (auto _ : state) {
        // The tree is freed at the end of each pass, so its destruction is timed too, as in the
        // nlohmann benchmark.
        auto root = json::ParseUtf8(bytes);
        benchmark::DoNotOptimize(root.get());
    }
    SetBytes(state);
}

void BM_ParseNlohmann(benchmark::State& state) {
    const std::string& text = DocumentText();
    for (auto _ : state) {
        auto root = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(root);
    }
    SetBytes(state);
}

void BM_ParseOursFromText(benchmark::State& state) {
    // Converted before the loop, so only the parsing of UTF-16 text is timed.
    const QString text = QString::fromUtf8(DocumentBytes());
    for (auto _ : state) {
        auto root = json::Parse(text);
        benchmark::DoNotOptimize(root.get());
    }
    SetBytes(state);
}

void BM_WriteOurs(benchmark::State& state) {
    auto root = json::ParseUtf8(DocumentBytes());
    for (auto _ : state) {
        QByteArray out = json::ToJsonUtf8(*root);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

void BM_WriteNlohmann(benchmark::State& state) {
    auto root = nlohmann::json::parse(DocumentText());
    for (auto _ : state) {
        // Without an indent argument, dump writes compact text.
        std::string out = root.dump();
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

void BM_WriteOursToText(benchmark::State& state) {
    auto root = json::ParseUtf8(DocumentBytes());
    for (auto _ : state) {
        QString out = json::ToJson(*root);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

BENCHMARK(BM_ParseOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseNlohmann)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseOursFromText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteNlohmann)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteOursToText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows; anything left over ends the program before the
    // long run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("document: %.1f MB\n", double(DocumentText().size()) / (1024.0 * 1024.0));
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints nothing if the reporter has no ratio for the pair. The goal is only printed and does
    // not affect the exit code.
    auto ratio = [&](const char* ours, const char* theirs) {
        if (const auto r = reporter.Ratio(ours, theirs))
            std::printf("%s / %s = %.2f (goal: at most 1.50)\n", ours, theirs, *r);
    };
    // These strings must match the benchmark function names, so renaming a function means changing
    // them here.
    ratio("BM_ParseOurs", "BM_ParseNlohmann");
    ratio("BM_WriteOurs", "BM_WriteNlohmann");
    benchmark::Shutdown();
    return 0;
}
