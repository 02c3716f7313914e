# What secret-tool search shows of the command's items (sourced by the adapters of a Secret
# Service that keeps a secret's content type): secret-tool lookup shows only text/plain secrets,
# and the command stores a password that is not UTF-8 as application/octet-stream.
#
# secret_tool_entries SCHEMA SYSTEM [OPTION...]: "USER<TAB>HEX-OF-SECRET" a line, sorted, for
# each item of SCHEMA for SYSTEM; OPTIONs go to secret-tool search. secret-tool search --all shows
# every secret's bytes as they are, from "secret = " up to the line "created = " (a secret may
# hold line ends), each item's attribute lines on standard error, unbuffered, in order with the
# rest.
secret_tool_entries() {
    LC_ALL=C timeout -k 10 120 stdbuf -o0 secret-tool search --all "${@:3}" xdg:schema "$1" \
        system "$2" 2>&1 |
        LC_ALL=C awk '
        BEGIN { for (c = 1; c < 256; c++) code[sprintf("%c", c)] = c }
        function tohex(text,    n, out) {
            for (n = 1; n <= length(text); n++) out = out sprintf("%02x", code[substr(text, n, 1)])
            return out
        }
        function item_done() { if (item) print name "\t" tohex(value); item = 0 }
        reading && /^created = / { reading = 0 }
        reading { value = value "\n" $0; next }
        /^\[\/.*\]$/ { item_done(); item = 1; name = value = "" }
        /^secret = / { reading = 1; value = substr($0, length("secret = ") + 1) }
        /^attribute\.user = / { name = substr($0, length("attribute.user = ") + 1) }
        END { item_done() }' | sort
}
