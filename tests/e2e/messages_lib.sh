# The texts of the catalogue messages that the shell tests expect (sourced, not run), English
# unless a language is named, read from the catalogue's source, core/orvcomsg.mc, so that no test
# holds a copy of its own:
#   mc_text N [LANGUAGE]            prints message N in LANGUAGE as "Language=" names it
#                                   (default the first, English), without a line end
#   msg_insert N INSERT [LANGUAGE]  prints message N with INSERT, taken literally, in place of "%1"
#   MSG_N                           message N in English; for a message that ends in its insert,
#                                   the text before it
#   MSG_87 INSERT                   message 87 in English, whose insert stands inside it, with INSERT
#                                   (MSG_1469 alike)
#   mc_with_language ENTRY MARK     the source with one more language (see there)

ORV_MC=${ORV_MC:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/core/orvcomsg.mc}

# Every message of LANGUAGE (default the first) as NUMBER, NUL, TEXT, NUL.
mc_messages() {
    awk -v first="${1:-}" '
        /^LanguageNames=/ && first == "" { first = $0; sub(/^LanguageNames=[ \t]*\([ \t]*/, "", first); sub(/[ \t]*=.*/, "", first) }
        inText && $0 == "." { printf "%s%c%s%c", id, 0, text, 0; inText = 0; next }
        inText { text = text (n++ ? "\n" : "") $0; next }
        /^MessageId=/ { id = $0; sub(/^MessageId=[ \t]*/, "", id); sub(/[ \t]*$/, "", id); next }
        /^Language=/ { lang = $0; sub(/^Language=[ \t]*/, "", lang); sub(/[ \t]*$/, "", lang)
                       if (lang == first) { inText = 1; n = 0; text = "" } }' "$ORV_MC"
}

mc_text() {
    local n text
    while IFS= read -r -d '' n && IFS= read -r -d '' text; do
        if [ "$n" = "$1" ]; then
            printf '%s' "$text"
            return 0
        fi
    done < <(mc_messages "${2:-}")
    echo "no message $1${2:+ in $2} in $ORV_MC" >&2
    return 1
}

msg_insert() {
    local text
    text=$(mc_text "$1" "${3:-}") || return 1
    printf '%s' "${text%%"%1"*}$2${text#*"%1"}"
}

MSG_87() { msg_insert 87 "$1"; }
MSG_1469() { msg_insert 1469 "$1"; }

# mc_with_language ENTRY MARK: the catalogue's source with one more language, as a translator adds
# one: its LanguageNames line ENTRY ("(Polish=0x415:MSG00415)") and a text for every message, here
# MARK followed by the English text. Nothing else of the build is told.
mc_with_language() {
    awk -v entry="$1" -v mark="$2" '
        BEGIN { name = entry; sub(/^\(/, "", name); sub(/=.*/, "", name) }
        /^LanguageNames=/ { names = 1 }
        names && !/^LanguageNames=/ { print "LanguageNames=" entry; names = 0 }
        /^Language=English/ { english = 1; n = 0; text = ""; print; next }
        english && $0 == "." {
            print; print "Language=" name; printf "%s", text; print "."; english = 0; next }
        english { text = text (n++ ? "" : mark) $0 "\n" }
        { print }' "$ORV_MC"
}

orv_read_messages() {
    local n text
    while IFS= read -r -d '' n && IFS= read -r -d '' text; do
        case $text in
            *'%1') printf -v "MSG_$n" '%s' "${text%'%1'}" ;;
            *'%1'*) ;;
            *) printf -v "MSG_$n" '%s' "$text" ;;
        esac
    done < <(mc_messages)
    [ -n "${MSG_1441:-}" ] || { echo "no messages read from $ORV_MC" >&2; return 1; }
}
orv_read_messages
