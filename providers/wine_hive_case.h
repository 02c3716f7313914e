// Letter case in key names, as Wine's registry compares them: one UTF-16 unit at a time, each
// lower-cased through one table, so that two names are the same key when their units fold alike.
#pragma once

namespace winehive {

// The unit as key names are compared: A-Z and the other letters of the table lower-cased, every
// other unit itself. Surrogates stay themselves, so no letter beyond U+FFFF folds.
char16_t foldKeyUnit(char16_t unit);

}  // namespace winehive
