// Every catalogue message the command uses. Texts live in the catalogue orvcomsg, not here.
#pragma once

namespace msg {

// Every message object is made with these names.
constexpr const char* kProduct = "Orvane";
constexpr const char* kComponent = "Security";

// Severities given to each message object.
constexpr int kInformation = 0;
constexpr int kError = 2;

//                                           shown by       severity  insert
constexpr int kArgumentNotAccepted = 87;  // reportMessage  error     the argument, as typed
constexpr int kUserIdTooLong = 1421;      // reportMessage  error     none: "/u" value over 10 bytes
constexpr int kPasswordTooLong = 1422;  // reportMessage  error     none: "/p" value over 256 bytes
constexpr int kCatalogue = 1440;        // not shown: given with the catalogue file at start-up
constexpr int kLogonSet = 1441;         // reportMessage  info      none
constexpr int kUserIdMissing = 1442;    // reportMessage  error     none
constexpr int kPasswordMissing = 1443;  // reportMessage  error     none
constexpr int kUsageFirst = 1444;       // print          info      none: usage text, 1444..1459
constexpr int kUsageLast = 1459;
constexpr int kProvidersHeading = 1462;   // reportMessage  info      none
constexpr int kLogonCleared = 1463;       // reportMessage  info      none: one system or every one
constexpr int kSetFailed = 1464;          // reportMessage  error     the vault's reason
constexpr int kClearFailed = 1465;        // reportMessage  error     the vault's reason
constexpr int kSystemNameTooLong = 1466;  // reportMessage  error     none: name over 235 bytes
constexpr int kArgumentNotHeld = 1467;    // reportMessage  error     none: a character the
                                          //                          code page cannot hold
constexpr int kNotRecorded = 1468;  // reportMessage  error  the store's notice, after 1441 or 1463
constexpr int kSignalHeld = 1469;   // reportMessage  error  the signal's name, after the outcome

}  // namespace msg
