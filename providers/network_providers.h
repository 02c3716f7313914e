// The "/d" listing: the network providers registered on the local machine.
#pragma once

// Lists the Name and ProviderPath values of each provider named in the machine's provider
// order, one line each, with an empty line after each provider key that opened. Returns 0 when
// the order key opened, 20 when it did not (then nothing is shown).
int displayNetworkProviders();
