#include "run_command.h"

#include "orvlogon.h"
#include "process_args.h"

CommandRun runPrepared(const std::vector<std::string>& args) {
    ProcessArgs process(args);
    core().watchedArgs = process.watched();

    // Ends the capture also when the run throws, so that the next test can capture again.
    struct Capture {
        Capture() { testing::internal::CaptureStdout(); }
        ~Capture() {
            if (!taken) testing::internal::GetCapturedStdout();
        }
        std::string take() {
            taken = true;
            return testing::internal::GetCapturedStdout();
        }
        bool taken = false;
    } capture;

    CommandRun run;
    run.exitCode = orvlogonMain(process.argc(), process.argv());
    run.out = capture.take();
    run.events = core().events();
    run.calls = core().calls;
    for (std::size_t i = 1; i <= args.size(); ++i) run.argvAfter.push_back(process.after(i));
    return run;
}

std::vector<std::string> shown(int number, int severity) {
    const std::string text = "<" + std::to_string(number) + ">";
    return {"message(Orvane,Security," + std::to_string(severity) + ")",
            "loadText(" + std::to_string(number) + ")", "display " + text, "~message"};
}

std::vector<std::string> shownWithInsert(int number, int severity, const std::string& insert) {
    const std::string text = "<" + std::to_string(number) + "> insert=" + insert;
    return {"message(Orvane,Security," + std::to_string(severity) + ")",
            "loadText(" + std::to_string(number) + ")", "replaceInsert(%1," + insert + ")",
            "display " + text, "~message"};
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}
