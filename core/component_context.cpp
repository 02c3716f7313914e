#include "orvcore/component_context.h"

#include "policy/policy.h"

namespace {
const ComponentContext* activeContext = nullptr;
}

ComponentContext::ComponentContext(const char* component)
    : component_(component != nullptr ? component : "") {}

ComponentContext::~ComponentContext() {
    if (activeContext == this) activeContext = nullptr;
}

void ComponentContext::setMessageCatalog(int number, const CoreString& fileName) {
    catalogNumber_ = number;
    catalogFile_ = fileName.c_str();
}

void ComponentContext::activate() { activeContext = this; }

const ComponentContext* ComponentContext::active() { return activeContext; }

int isFunctionAvailable(int number) { return policyAllows(number) ? 1 : 0; }
