# Fish completion for gatewright: the option letters, the long options, and after /t what
# each position means. Options start with '/' or '-'; the letters are case-sensitive. The
# long options are taken out of the line before the letters are read, so they may stand
# anywhere; --renew-within takes the next word as its number of days.

# The mode an argument chooses: its letters act in order, d goes on, the first of h, r or
# t decides, and any other letter ends the argument.
function __gatewright_mode
    string match -qr '^[/-]' -- $argv[1]; or return
    for letter in (string split '' -- (string sub -s 2 -- $argv[1]))
        switch $letter
            case d
            case h r t
                echo $letter
                return
            case '*'
                return
        end
    end
end

# A hint for the word being typed: two candidates with nothing in common, so fish lists
# them and inserts nothing.
function __gatewright_hint
    printf '%s\n' $argv[1] "($argv[2])"
end

function __gatewright_candidates
    set -l words (commandline -opc)
    set -e words[1]
    set -l current (commandline -ct)
    set -l arguments
    set -l used
    set -l days 0
    for word in $words
        if test $days -eq 1
            set days 0
            continue
        end
        switch $word
            case --renew-within
                set days 1
            case '--?*'
            case '*'
                set -a arguments $word
        end
        set -a used (string split -m 1 = -- $word)[1]
    end
    if test $days -eq 1
        __gatewright_hint DAYS "renew only when the certificate is valid for at most this many days"
        return
    end

    set -l long
    for option in --help\t'the usage' --version\t'the version' \
            --json\t'the result as one JSON object' --status\t'what this machine has' \
            --renew-within\t'with /r: renew only when the certificate expires soon'
        contains -- (string split -m 1 \t -- $option)[1] $used; or set -a long $option
    end
    if string match -q -- '--*' $current
        printf '%s\n' $long
        return
    end

    # The ping test reads fixed positions, so /t counts only as the first argument.
    if test (count $arguments) -ge 1; and test "$(__gatewright_mode $arguments[1])" = t
        switch (count $arguments)
            case 1
                __gatewright_hint maxSizeIn "letters sent in each exchange"
            case 2
                __gatewright_hint maxReturnSize "characters asked back in each exchange"
            case 3
                __gatewright_hint numThreads "connections that run exchanges at once"
            case 4
                __gatewright_hint userName "optional: with a password, the secure web path"
            case 5
                __gatewright_hint password "the user's password"
        end
        return
    end

    # After a mode letter no other letter is read; the long options still are.
    for word in $arguments
        if test -n "$(__gatewright_mode $word)"
            test -z "$current"; and printf '%s\n' $long
            return
        end
        string match -qr '^[/-]' -- $word; or return
    end

    set -l prefix /
    string match -q -- '-*' $current; and set prefix -
    set -l letters r\t'request a certificate' t\t'test the connection' h\t'the usage' \
        d\t'submit by SOAP at once'
    # /t takes its numbers only as the first argument.
    test (count $arguments) -eq 0; or set -e letters[2]
    printf "$prefix%s\n" $letters
    test -z "$current"; and printf '%s\n' $long
end

complete -c gatewright -f -a '(__gatewright_candidates)'
