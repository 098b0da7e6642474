# Tests of the zsh completion: for each command line (the last word is the one being
# completed) what it offers: the candidates it adds (as compadd keeps those that begin
# with the typed word) or the message it shows. Then that compinit registers it.
# usage: zsh zsh_completion_test.zsh COMPLETION_FILE
typeset -a offered
# Stand-ins for the completion system's builtins, outside a completion widget.
compadd() {
  [[ $1 == -- ]] && shift
  local candidate
  for candidate in "$@"; do
    [[ ${candidate[1,${#PREFIX}]} == "$PREFIX" ]] && offered+=("$candidate")
  done
}
_message() { offered+=("message: $1") }

words=(gatewright "")
CURRENT=2
source $1 || exit 1

integer failures=0
# expect "<offers joined by |>" word...
expect() {
  local want=$1
  shift
  words=(gatewright "$@")
  CURRENT=${#words}
  PREFIX=${words[CURRENT]}
  offered=()
  _gatewright
  local got=${(j:|:)offered}
  if [[ $got != "$want" ]]; then
    print -r -- "FAIL: gatewright $*"
    print -r -- "  want: $want"
    print -r -- "  got:  $got"
    failures+=1
  fi
}

long='--help|--version|--json|--status|--renew-within'
# Option letters with the prefix typed, and the long options.
expect "/r|/t|/h|/d|$long" ""
expect "/r|/t|/h|/d" "/"
expect "-r|-t|-h|-d" "-"
expect "--help|--renew-within" "/r" "--json" "--status" "--version" "--"
expect "/t" "/t"
expect "" "/x"
# /t reads fixed positions, so after another argument it is not offered.
expect "/r|/h|/d|$long" "/d" ""
# After a mode letter only the long options, and after a bare word nothing.
expect "$long" "/r" ""
expect "" "/h" "/"
expect "" "window" "/"
# The positions of the ping test, also when the letter is clustered after d and when
# long options stand before it.
expect "message: maxSizeIn: letters sent in each exchange" "/t" ""
expect "message: maxReturnSize: characters asked back in each exchange" "/t" "100" ""
expect "message: numThreads: connections that run exchanges at once" \
    "--json" "-t" "100" "200" ""
expect "message: userName (optional): with a password, the secure web path" \
    "/dt" "100" "200" "3" ""
expect "message: password: the user's password" "/t" "100" "200" "3" "user" ""
expect "" "/t" "100" "200" "3" "user" "secret" ""
# --renew-within takes its days, which are not an argument of the letters.
expect "message: DAYS: renew only when the certificate is valid for at most this many days" \
    "/r" "--renew-within" ""
expect "--help|--version|--json|--status" "--renew-within" "30" "/r" "--"
# Letters after r, or after an unknown letter, are never the ping test.
expect "$long" "/rt" ""
expect "/r|/h|/d|$long" "/xt" ""

# compinit finds the file by its name in fpath and binds it to the program's name.
registered=$(zsh -f -c 'fpath=("$1" $fpath); autoload -Uz compinit; compinit -u -D;
                         print -r -- $_comps[gatewright]' zsh ${1:h})
[[ $registered == _gatewright ]] ||
    { print "FAIL: compinit binds gatewright to '$registered'"; failures+=1; }

if ((failures > 0)); then
  print "$failures case(s) failed"
  exit 1
fi
print "all cases passed"
