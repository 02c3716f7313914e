// The component context: one per run, made before any message is shown or any logon is stored.
#pragma once

#include <string>

#include "orvcore/core_string.h"
#include "orvcore/export.h"

class ORVCORE_API ComponentContext {
public:
    explicit ComponentContext(const char* component);
    ~ComponentContext();
    ComponentContext(const ComponentContext&) = delete;
    ComponentContext& operator=(const ComponentContext&) = delete;

    // Names the message catalogue that messages shown in this context load their texts from.
    void setMessageCatalog(int number, const CoreString& fileName);
    // Makes this the context of the process's messages until it is destroyed.
    void activate();

    const std::string& component() const { return component_; }
    int catalogNumber() const { return catalogNumber_; }
    const std::string& catalogFile() const { return catalogFile_; }

    // The active context, or null when none is active.
    static const ComponentContext* active();

private:
    std::string component_;
    int catalogNumber_ = 0;
    std::string catalogFile_;
};

// Non-zero unless an administrator has turned function `number` off.
ORVCORE_API int isFunctionAvailable(int number);
