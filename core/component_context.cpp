#include "orvcore/component_context.h"

#include "policy/once_per_run.h"
#include "policy/policy.h"

namespace {
const ComponentContext* activeContext = nullptr;
// The run of the active context, and the last number given to one.
unsigned long long activeRun = 0;
unsigned long long lastRun = 0;
}  // namespace

ComponentContext::ComponentContext(const char* component)
    : component_(component != nullptr ? component : "") {}

ComponentContext::~ComponentContext() {
    if (activeContext == this) {
        activeContext = nullptr;
        activeRun = 0;
    }
}

void ComponentContext::setMessageCatalog(int number, const CoreString& fileName) {
    catalogNumber_ = number;
    catalogFile_ = fileName.c_str();
}

void ComponentContext::activate() {
    activeContext = this;
    activeRun = ++lastRun;
}

const ComponentContext* ComponentContext::active() { return activeContext; }

unsigned long long activeRunNumber() { return activeRun; }

int isFunctionAvailable(int number) { return policyAllows(number) ? 1 : 0; }
