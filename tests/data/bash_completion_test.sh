#!/bin/bash
# Tests of the bash completion: for each command line (the last word is the one being
# completed) the candidates it offers.
# usage: bash_completion_test.sh COMPLETION_FILE
set -u
source "$1" || exit 1

failures=0
# expect "<candidates joined by |>" word...
expect() {
    local want=$1
    shift
    COMP_WORDS=(gatewright "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _gatewright
    local got
    got=$(IFS='|'; printf '%s' "${COMPREPLY[*]}")
    if [[ $got != "$want" ]]; then
        printf 'FAIL: gatewright %s\n  want: %s\n  got:  %s\n' "$*" "$want" "$got"
        failures=$((failures + 1))
    fi
}

# Option letters, with the prefix typed.
expect "/r|/t|/h|/d" ""
expect "/r|/t|/h|/d" "/"
expect "-r|-t|-h|-d" "-"
expect "/t" "/t"
expect "" "/x"
# /t reads fixed positions, so after another argument it is not offered.
expect "/r|/h|/d" "/d" ""
expect "-r" "-d" "-r"
# After a mode letter, or a bare word, nothing more is read.
expect "" "/r" ""
expect "" "/h" "/"
expect "" "window" "/"
# The positions of the ping test, also when the letter is clustered after d.
expect "maxSizeIn|(letters sent in each exchange)" "/t" ""
expect "maxReturnSize|(characters asked back in each exchange)" "/t" "100" ""
expect "numThreads|(connections that run exchanges at once)" "-t" "100" "200" ""
expect "userName|(optional: with a password, the secure web path)" "/dt" "100" "200" "3" ""
expect "password|(the user's password, or - for GATEWRIGHT_PASSWORD)" "/t" "100" "200" "3" "user" ""
expect "" "/t" "100" "200" "3" "user" "secret" ""
# Letters after r, or after an unknown letter, are never the ping test; an unknown
# letter only ends its own argument.
expect "" "/rt" ""
expect "/r|/h|/d" "/xt" ""
# Long options anywhere, and taken out before the letters and positions are read.
expect "--help|--version|--status|--json|--renew-within" "--"
expect "--renew-within" "--re"
expect "--json" "/r" "--j"
expect "DAYS|(renew only when the certificate has no more days left)" "--renew-within" ""
expect "/r|/t|/h|/d" "--json" ""
expect "/r|/h|/d" "--renew-within" "30" "/d" ""
expect "maxReturnSize|(characters asked back in each exchange)" "--json" "/t" "100" ""
expect "" "--renew-within" "30" "/r" ""
# The completion is registered for the program's name.
[[ $(complete -p gatewright) == "complete -F _gatewright gatewright" ]] ||
    { echo "FAIL: not registered for gatewright"; failures=$((failures + 1)); }

if ((failures > 0)); then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases passed"
