# Shared by the end-to-end scripts that look at an installed tree (sourced): where the parts of
# the install that ORVLOGON belongs to lie. The tree may be a folder of its own or the machine's
# /usr, so the scripts name these files and never walk or copy the whole tree.
#
# Sets INSTALLED_TREE (the prefix: the folder above bin/), INSTALLED_CORE (the core library the
# command loads, symbolic links resolved) and INSTALLED_LIBDIR (its folder).
INSTALLED_TREE=$(cd "$(dirname "$ORVLOGON")/.." && pwd -P)
INSTALLED_CORE=$(LD_DEBUG=libs "$ORVLOGON" /? 2>&1 >/dev/null |
                 sed -n 's/.*calling init: \(.*liborvcore\.so[.0-9]*\)$/\1/p' | head -n 1)
INSTALLED_CORE=$(realpath -m "$INSTALLED_CORE")
INSTALLED_LIBDIR=$(dirname "$INSTALLED_CORE")
