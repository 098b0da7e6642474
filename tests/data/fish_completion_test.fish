# Tests of the fish completion: for each command line (the text after the last blank is
# the word being completed) the candidates fish offers, in byte order, without
# descriptions.
# usage: fish fish_completion_test.fish COMPLETION_FILE
source $argv[1]; or exit 1

set -g failures 0
# expect "<candidates joined by |>" "<command line>"
function expect
    set -l got (string join -- '|' (complete --do-complete=$argv[2] | string replace -r '\t.*' '' |
        env LC_ALL=C sort))
    if test "$got" != "$argv[1]"
        printf 'FAIL: %s\n  want: %s\n  got:  %s\n' $argv[2] $argv[1] $got
        set -g failures (math $failures + 1)
    end
end

set -l long '--help|--json|--renew-within|--status|--version'
# Option letters with the prefix typed, and the long options.
expect "$long|/d|/h|/r|/t" 'gatewright '
expect '/d|/h|/r|/t' 'gatewright /'
expect '-d|-h|-r|-t' 'gatewright -'
expect '--help|--renew-within' 'gatewright /r --json --status --version --'
expect '/t' 'gatewright /t'
# /t reads fixed positions, so after another argument it is not offered.
expect "$long|/d|/h|/r" 'gatewright /d '
# After a mode letter only the long options, and after a bare word nothing.
expect "$long" 'gatewright /r '
expect '' 'gatewright /h /'
expect '' 'gatewright window /'
# The positions of the ping test, also when the letter is clustered after d and when
# long options stand before it.
expect '(letters sent in each exchange)|maxSizeIn' 'gatewright /t '
expect '(characters asked back in each exchange)|maxReturnSize' 'gatewright /t 100 '
expect '(connections that run exchanges at once)|numThreads' 'gatewright --json -t 100 200 '
expect '(optional: with a password, the secure web path)|userName' 'gatewright /dt 100 200 3 '
expect "(the user's password)|password" 'gatewright /t 100 200 3 user '
expect '' 'gatewright /t 100 200 3 user secret '
# --renew-within takes its days, which are not an argument of the letters.
expect '(renew only when the certificate is valid for at most this many days)|DAYS' \
    'gatewright /r --renew-within '
expect '--help|--json|--status|--version' 'gatewright --renew-within 30 /r --'
# Letters after r, or after an unknown letter, are never the ping test.
expect "$long" 'gatewright /rt '
expect "$long|/d|/h|/r" 'gatewright /xt '

if test $failures -gt 0
    echo "$failures case(s) failed"
    exit 1
end
echo "all cases passed"
