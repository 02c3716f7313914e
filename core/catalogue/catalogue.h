// The seam to the message catalogue: the text of a message by its number. The Linux backend reads
// the catalogue file built from orvcomsg.mc; the Windows backend reads the message table of
// orvcomsg.dll.
#pragma once

#include <string>

enum class CatalogueLookup { Found, NumberMissing, CatalogueUnreadable };

// Looks message `number` up in the catalogue named `fileName` (as given to setMessageCatalog, for
// example "orvcomsg.dll"). On Found, `text` holds the message's text as the catalogue has it.
// `where` names, for the user, the catalogue file that was read, or when none could be, every file
// that was looked for, each by its full path where the platform gives one.
// The catalogue is looked for relative to the core library only, never in the current directory.
CatalogueLookup lookUpCatalogueText(const std::string& fileName, int number, std::string& text,
                                    std::string& where);
