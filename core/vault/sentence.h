// Every reason and notice that a vault gives ends with a full stop: it is shown as the end of one
// of the command's messages, whichever vault gave it. A vault that builds its reasons from
// clauses gives them their full stop here, once, as it hands them out.
#pragma once

#include <string>

inline std::string asSentence(std::string clause) {
    if (!clause.empty() && clause.back() != '.') clause += '.';
    return clause;
}
