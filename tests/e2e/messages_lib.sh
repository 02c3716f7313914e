# The English texts of the catalogue messages that the shell tests expect (sourced, not run), read
# from the catalogue's source, core/orvcomsg.mc, so that no test holds a copy of its own:
#   mc_text N            prints message N in the first language (English), without a line end
#   msg_insert N INSERT  prints message N with INSERT, taken literally, in place of "%1"
#   MSG_N                message N; for a message that ends in its insert, the text before it
#   MSG_87 INSERT        message 87, whose insert stands inside it, with INSERT (MSG_1469 alike)

ORV_MC=${ORV_MC:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/core/orvcomsg.mc}

# Every message of the first language as NUMBER, NUL, TEXT, NUL.
mc_messages() {
    awk '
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
    done < <(mc_messages)
    echo "no message $1 in $ORV_MC" >&2
    return 1
}

msg_insert() {
    local text
    text=$(mc_text "$1") || return 1
    printf '%s' "${text%%"%1"*}$2${text#*"%1"}"
}

MSG_87() { msg_insert 87 "$1"; }
MSG_1469() { msg_insert 1469 "$1"; }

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
