/*
 * Stands in for the core classes: their methods append text entries to one process-wide recorder
 * and answer with what the test stored there beforehand. A test resets the recorder, sets the
 * answers, runs the command and then reads the entries, so an answer set before the reset is lost.
 * Besides the entries, the code takes snapshots of the watched arguments at the first store
 * operation and at each error display. It also looks again at the password buffer when the store
 * is released, which shows whether the caller had wiped it by then.
 */
#include "recording_core.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "orvcore/component_context.h"
#include "orvcore/core_string.h"
#include "orvcore/default_logon_store.h"
#include "orvcore/product_message.h"
#include "orvcore/signals.h"
#include "vault/vault.h"

namespace {

RecordingCore recorder;
// Not owned. It is set by activate and dropped when that same context is destroyed; resetCore does
// not touch it.
const ComponentContext* activeContext = nullptr;

// Where the last password handed to the store lies, to look at it again when the store goes.
const char* handedPassword = nullptr;
// Measured at the hand-over, because strlen on a wiped buffer would give 0 and there would be
// nothing left to check.
std::size_t handedPasswordSize = 0;

void record(std::string entry) { recorder.calls.push_back(std::move(entry)); }

std::string orNull(const char* text) { return text != nullptr ? text : "(null)"; }

// A failure wins over a notice when a test sets both.
StoreResult answer() {
    if (recorder.storeFailure) return StoreResult::failure(*recorder.storeFailure);
    return recorder.storeNotice ? StoreResult::success(*recorder.storeNotice)
                                : StoreResult::success();
}

// Copies by the size noted at the start, not up to the first zero byte, so a wiped six-byte
// argument reads as six zero bytes and not as an empty string.
std::vector<std::string> watchedArgsNow() {
    std::vector<std::string> now;
    for (const auto& [data, size] : recorder.watchedArgs)
        now.push_back(data != nullptr ? std::string(data, size) : "(null)");
    return now;
}

// Only the first operation takes the snapshot; later ones leave it as it is.
void storeOperationStarts() {
    if (!recorder.argsAtFirstStoreOperation) recorder.argsAtFirstStoreOperation = watchedArgsNow();
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

RecordingCore& core() { return recorder; }

void resetCore() {
    recorder = RecordingCore{};
    handedPassword = nullptr;
    handedPasswordSize = 0;
}

// The filter compares prefixes from the first character, so "context(" entries go but "~context"
// stays. The start-up calls are dropped only with their expected arguments: another catalogue
// number or file would remain and show up in a test's comparison.
std::vector<std::string> RecordingCore::events() const {
    std::vector<std::string> result;
    for (const std::string& call : calls)
        if (!startsWith(call, "context") && !startsWith(call, "string") &&
            !startsWith(call, "~string") && call != "setMessageCatalog(1440,orvcomsg.dll)" &&
            call != "activate" && call != "isFunctionAvailable(4301)")
            result.push_back(call);
    return result;
}

// CoreString ---------------------------------------------------------------------------------

CoreString::CoreString(const char* text) : text_(text != nullptr ? text : "") {
    record("string(" + text_ + ")");
}
// A copy adds no entry when it is made, yet its destruction records "~string", so the two kinds of
// entry need not pair up.
CoreString::CoreString(const CoreString& other) = default;
CoreString& CoreString::operator=(const CoreString& other) {
    text_ = other.text_;
    first_ = other.first_;
    return *this;
}
CoreString::~CoreString() { record("~string(" + text_ + ")"); }

// ComponentContext ---------------------------------------------------------------------------

ComponentContext::ComponentContext(const char* component) : component_(orNull(component)) {
    record("context(" + component_ + ")");
}
ComponentContext::~ComponentContext() {
    // Destroying a context that is not the active one leaves the active one in place.
    if (activeContext == this) activeContext = nullptr;
    record("~context");
}
void ComponentContext::setMessageCatalog(int number, const CoreString& fileName) {
    catalogNumber_ = number;
    catalogFile_ = fileName.c_str();
    record("setMessageCatalog(" + std::to_string(number) + "," + fileName.c_str() + ")");
}
void ComponentContext::activate() {
    activeContext = this;
    record("activate");
}
const ComponentContext* ComponentContext::active() { return activeContext; }

int isFunctionAvailable(int number) {
    record("isFunctionAvailable(" + std::to_string(number) + ")");
    return recorder.functionAvailable ? 1 : 0;
}

// ProductMessage -----------------------------------------------------------------------------
// The text of a catalogue message is its number in angle brackets, so that tests can follow
// loadText, replaceInsert and the line ends on standard output.

const CoreMessageSource coreMessageSource = {0};

ProductMessage::ProductMessage(const char* product, const char* component, int severity)
    : product_(orNull(product)), component_(orNull(component)), severity_(severity) {
    record("message(" + product_ + "," + component_ + "," + std::to_string(severity) + ")");
}
ProductMessage::~ProductMessage() { record("~message"); }

void ProductMessage::loadText(const CoreMessageSource* source, int number) {
    // A wrong source is written into the entry itself, and a missing active context below adds an
    // entry of its own, so either one breaks the expected list of events.
    record(std::string("loadText(") + (source == &coreMessageSource ? "" : "WRONG SOURCE,") +
           std::to_string(number) + ")");
    if (activeContext == nullptr) record("NO ACTIVE CONTEXT");
    text_ = "<" + std::to_string(number) + ">";
}

void ProductMessage::setText(const char* line) {
    text_ = orNull(line);
    record("setText(" + text_ + ")");
}

void ProductMessage::replaceInsert(const CoreString& placeholder, const CoreString& value) {
    record(std::string("replaceInsert(") + placeholder.c_str() + "," + value.c_str() + ")");
    // The placeholder is not looked up in the text; the value is appended, as in "<87> insert=/x".
    text_ += " insert=" + std::string(value.c_str());
}

void ProductMessage::print() {
    record("print " + text_);
    std::fputs((text_ + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void ProductMessage::display() {
    record("display " + text_);
    // Severity 2 and above counts as an error. The snapshot comes before the text is written and
    // before a possible throw, so it shows the arguments as they were when the message was about
    // to appear.
    if (severity_ >= 2) recorder.argsAtErrorDisplay.push_back(watchedArgsNow());
    if (recorder.throwOnDisplay) throw std::runtime_error("display failed");
    std::fputs((text_ + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// DefaultLogonStore --------------------------------------------------------------------------

DefaultLogonStore::DefaultLogonStore() { record("store"); }

DefaultLogonStore::~DefaultLogonStore() {
    // Reads the caller's own buffer, which must therefore outlive the store. One nonzero byte is
    // enough for false; when no password was handed over, the result stays unset.
    if (handedPassword != nullptr) {
        bool wiped = true;
        for (std::size_t i = 0; i < handedPasswordSize; ++i)
            if (handedPassword[i] != '\0') wiped = false;
        recorder.passwordWipedBeforeStoreRelease = wiped;
        handedPassword = nullptr;
    }
    record("~store");
}

StoreResult DefaultLogonStore::setDefaultLogon(const char* system, const char* user,
                                               const char* password, int flags) {
    record("setDefaultLogon(" + orNull(system) + "," + orNull(user) + "," + orNull(password) + "," +
           std::to_string(flags) + ")");
    storeOperationStarts();
    // Keeps the pointer and not a copy, since a copy could not show a later wipe.
    handedPassword = password;
    handedPasswordSize = password != nullptr ? std::strlen(password) : 0;
    return answer();
}

StoreResult DefaultLogonStore::clearSystem(const char* system, const char* user) {
    record("clearSystem(" + orNull(system) + "," + orNull(user) + ")");
    storeOperationStarts();
    return answer();
}

StoreResult DefaultLogonStore::clearAll() {
    record("clearAll");
    storeOperationStarts();
    return answer();
}

StoreResult DefaultLogonStore::readDefaultLogon(const char* system,
                                                std::optional<DefaultLogon>& logon) {
    record("readDefaultLogon(" + orNull(system) + ")");
    // Success also leaves the logon empty, so a caller never finds an older value in it.
    logon.reset();
    return answer();
}

void orvcore::holdSignalsDuringChanges() { record("holdSignalsDuringChanges"); }

const char* orvcore::heldSignal() { return recorder.heldSignal; }
