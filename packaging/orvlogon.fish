# fish completion for orvlogon: its forms and options, as the bash completion offers them. System
# names, user IDs and passwords are never offered: the completion neither runs the command nor
# reads a vault, and offers no file names.
#   orvlogon /? | /c | /d
#   orvlogon SYSTEM [/u USERID] [/p PASSWORD] [/c]
# Words are compared as text (contains, string), never as patterns.

# Prints each of its arguments ("WORD<tab>DESCRIPTION") whose word begins with the word being
# completed, so that fish's fuzzy matching does not offer /? for /x. Options are read in any case:
# after a "/" and a capital letter they are offered in capitals, in the case the user writes them.
function __orvlogon_matching
    set -l cur (string unescape -- (commandline -ct))
    set -l length (string length -- "$cur")
    set -l pairs $argv
    if string match -qr '^/[A-Z]' -- "$cur"
        set pairs (string replace -r '^/(.)' '/\U$1' -- $argv)
    end
    for pair in $pairs
        test "$length" -eq 0; or test (string sub -l $length -- $pair) = "$cur"; and echo $pair
    end
end

function __orvlogon_offer
    set -l args (commandline -opc)
    set -l cur (commandline -ct)
    if test (count $args) -le 1
        # The first argument chooses the form; anything else is a system name.
        test -z "$cur"; or string match -q -- '/*' "$cur"; or return 0
        __orvlogon_matching '/?	show the usage text' '/c	clear the default logon of every system' \
            '/d	list the network providers'
        return 0
    end
    # These forms take no more arguments.
    contains -- (string lower -- $args[2]) '/?' '/\?' '?' /c /d; and return 0
    # A user ID or a password: typed, never offered.
    contains -- (string lower -- $args[-1]) /u /p; and return 0
    # The options not yet given (a later one counts, but is not offered again). With /c the
    # system is cleared: nothing after it is used.
    set -l used (string lower -- $args[3..-1])
    contains -- /c $used; and return 0
    set -l options
    for pair in '/u	the user ID' '/p	the password' '/c	clear the default logon of the system'
        set -l option (string split -m1 \t -- $pair)[1]
        contains -- $option $used; or set -a options $pair
    end
    __orvlogon_matching $options
end
complete -c orvlogon -f -a '(__orvlogon_offer)'
