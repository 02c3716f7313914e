// The provider listing over any registry content, through the in-memory registry, whose text
// counts as on Windows or as on Linux: every line it shows fits the line buffer (255 characters
// as the registry counts them) and begins with two blanks, it makes no call the registry
// interface does not allow, and it closes every key it opened, once. Every key ends
// (259 after its entries): a key that never ends costs the listing 65,536 indexes, which would
// leave the fuzzer little time for anything else; the unit tests hold the listing to that limit.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core_double/recording_core.h"
#include "network_providers.h"
#include "registry_double.h"
#include "registry_text.h"

namespace {

constexpr std::size_t kLineLimit = 255;
const std::string kOrderPath = "System\\CurrentControlSet\\Control\\NetworkProvider\\Order";

// The characters of `line` as the registry counts them in the text `text`.
std::size_t counted(std::string_view line, registry_double::Text text) {
    std::size_t n = 0;
    while (!line.empty()) {
        const registry::Character c = text == registry_double::Text::Utf8
                                          ? registry::utf8Character(line)
                                          : registry::singleByteCharacter(line);
        n += c.counted;
        line.remove_prefix(c.bytes);
    }
    return n;
}

std::string providerPath(const std::string& service) {
    return "System\\CurrentControlSet\\Services\\" + service + "\\NetworkProvider";
}

[[noreturn]] void fault(const char* what, const std::string& detail) {
    std::fprintf(stderr, "listing fuzzing: %s: %s\ncalls:\n", what, detail.c_str());
    for (const std::string& call : core().calls) std::fprintf(stderr, "  %s\n", call.c_str());
    std::abort();
}

// A value name: mostly the two the listing looks for, in any case, sometimes anything.
std::string valueName(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0:
            return "Name";
        case 1:
            return "ProviderPath";
        case 2:
            return "NAME";
        case 3:
            return "providerpath";
        default:
            return in.ConsumeRandomLengthString(80);
    }
}

registry_double::Entry entry(FuzzedDataProvider& in, std::string name) {
    if (in.ConsumeIntegralInRange(0, 15) == 0)
        return registry_double::failing(in.ConsumeBool() ? registry::EnumStatus::MoreData
                                                         : registry::EnumStatus::OtherError);
    return registry_double::Entry{std::move(name), in.ConsumeRandomLengthString(320), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const registry_double::Text text =
        in.ConsumeBool() ? registry_double::Text::Utf8 : registry_double::Text::SingleByte;
    std::map<std::string, registry_double::Key> keys;

    // Services named by the lists come from a small pool, so that their keys can exist.
    std::vector<std::string> pool;
    const int services = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < services; ++i) pool.push_back(in.ConsumeRandomLengthString(70));

    const bool orderKey = in.ConsumeIntegralInRange(0, 15) != 0;
    if (orderKey) {
        registry_double::Key order;
        const int lists = in.ConsumeIntegralInRange(0, 3);
        for (int i = 0; i < lists; ++i) {
            std::string list;
            const int items = in.ConsumeIntegralInRange(0, 6);
            for (int k = 0; k < items; ++k) {
                if (k != 0) list += ',';
                if (!pool.empty() && in.ConsumeBool())
                    list += pool[in.ConsumeIntegralInRange<std::size_t>(0, pool.size() - 1)];
                else
                    list += in.ConsumeRandomLengthString(40);
            }
            if (in.ConsumeBool()) list += '\0';
            order.entries.push_back(
                registry_double::Entry{in.ConsumeRandomLengthString(70), list, {}});
        }
        keys[kOrderPath] = order;
    }
    for (const std::string& service : pool) {
        if (!in.ConsumeBool()) continue;
        registry_double::Key provider;
        const int values = in.ConsumeIntegralInRange(0, 5);
        for (int i = 0; i < values; ++i) provider.entries.push_back(entry(in, valueName(in)));
        keys[providerPath(service)] = provider;
    }

    registry_double::reset(keys, text);
    resetCore();
    const int result = displayNetworkProviders();
    if (result != (orderKey ? 0 : 20)) fault("exit code", std::to_string(result));

    for (const std::string& call : core().calls) {
        if (call.compare(0, 8, "setText(") != 0) continue;
        const std::string line = call.substr(8, call.size() - 9);
        if (counted(line, text) > kLineLimit ||
            line.size() > kLineLimit * registry::kMaxBytesPerCharacter)
            fault("a line longer than its buffer", line);
        if (line.compare(0, 2, "  ") != 0)
            fault("a line that does not begin with two blanks", line);
    }
    const registry_double::Journal journal = registry_double::journal();
    if (!journal.misuses.empty()) fault("a call the registry does not allow", journal.misuses[0]);
    if (journal.stillOpen != 0) fault("a key left open", std::to_string(journal.stillOpen));
    if (journal.closes != static_cast<int>(journal.openedPaths.size()))
        fault("keys not closed once each", std::to_string(journal.closes));
    // The doubles' state goes within the run, so that libFuzzer's leak check sees every allocation
    // of a run freed by its end.
    registry_double::reset({});
    resetCore();
    return 0;
}
