// Every catalogue message the command uses. Texts and numbers live in the catalogue's source
// core/orvcomsg.mc, not here: the build writes its numbers into orvcomsg.h.
#pragma once

#include "orvcomsg.h"

namespace msg {

// Every message object is made with these names.
constexpr const char* kProduct = "Orvane";
constexpr const char* kComponent = "Security";

// Severities given to each message object.
constexpr int kInformation = 0;
constexpr int kError = 2;

// Each with how it is shown, its severity and its insert.
// reportMessage, error, the argument as typed
constexpr int kArgumentNotAccepted = ORV_MSG_ARGUMENT_NOT_ACCEPTED;
// reportMessage, error, none: a "/u" value over 10 bytes
constexpr int kUserIdTooLong = ORV_MSG_USER_ID_TOO_LONG;
// reportMessage, error, none: a "/p" value over 256 bytes
constexpr int kPasswordTooLong = ORV_MSG_PASSWORD_TOO_LONG;
// not shown: given with the catalogue file at start-up
constexpr int kCatalogue = ORV_MSG_CATALOGUE;
// reportMessage, information, none
constexpr int kLogonSet = ORV_MSG_LOGON_SET;
// reportMessage, error, none
constexpr int kUserIdMissing = ORV_MSG_USER_ID_MISSING;
// reportMessage, error, none
constexpr int kPasswordMissing = ORV_MSG_PASSWORD_MISSING;
// print, information, none: the usage text, every number from the first to the last
constexpr int kUsageFirst = ORV_MSG_USAGE_TITLE;
constexpr int kUsageLast = ORV_MSG_USAGE_EXIT_FAILURE;
// reportMessage, information, none
constexpr int kProvidersHeading = ORV_MSG_PROVIDERS_HEADING;
// reportMessage, information, none: one system or every one
constexpr int kLogonCleared = ORV_MSG_LOGON_CLEARED;
// reportMessage, error, the vault's reason
constexpr int kSetFailed = ORV_MSG_SET_FAILED;
// reportMessage, error, the vault's reason
constexpr int kClearFailed = ORV_MSG_CLEAR_FAILED;
// reportMessage, error, none: a system name over 235 bytes
constexpr int kSystemNameTooLong = ORV_MSG_SYSTEM_NAME_TOO_LONG;
// reportMessage, error, none: a character the code page cannot hold
constexpr int kArgumentNotHeld = ORV_MSG_ARGUMENT_NOT_HELD;
// reportMessage, error, the store's notice, after kLogonSet or kLogonCleared
constexpr int kNotRecorded = ORV_MSG_NOT_RECORDED;
// reportMessage, error, the signal's name, after the outcome
constexpr int kSignalHeld = ORV_MSG_SIGNAL_HELD;

}  // namespace msg
