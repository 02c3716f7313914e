# Completes LINE in an interactive zsh on a pseudo-terminal, as TAB does, with the completion
# functions of FOLDER first in fpath, and writes to OUT each match that the completion offered
# (as zsh inserts it: quoted), one a line. Fails when the completion did not run or end.
#   zsh -f completion_zsh.zsh FOLDER OUT LINE
zmodload zsh/zpty || exit 2
dir=$1 out=$2 line=$3
rm -f $out $out.done
: >$out
zpty orv zsh -f -i
# Keys typed before the line editor first waits for them may be thrown away: nothing is typed
# before the first prompt shows, and the set-up goes in one line.
waitfor() {  # waitfor PATTERN: reads what zsh shows until it matches
  local seen= chunk
  for i in {1..200}; do
    zpty -rt orv chunk 2>/dev/null && seen+=$chunk
    [[ $seen == $~1 ]] && return 0
    sleep 0.05
  done
  return 1
}
waitfor '*[#%] *' || { print -u2 "zsh showed no prompt"; zpty -d orv; exit 1; }
# compinit with the folder first in fpath; each match that a completion function adds is
# written down as it is added, and the end of the completion is marked once it has run.
setup=(
  "fpath=(${(q)dir} \$fpath); autoload -Uz compinit; compinit -u -D"
  "compadd() { if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd \"\$@\"; return; fi; local -a m; builtin compadd -A m \"\$@\"; print -rl -- \$m >>${(q)out}; builtin compadd \"\$@\"; }"
  "_orv_done() { : >${(q)out}.done; }; comppostfuncs=(_orv_done)"
  "bindkey '^I' complete-word; PROMPT='<READY''>'"
)
zpty -w orv "${(j:; :)setup}"
waitfor "*<READY>*" || { print -u2 "zsh did not take the set-up"; zpty -d orv; exit 1; }
# The line, and once the line editor has shown it back (it reads the keys by then), the TAB. A
# completion that found nothing rings the bell instead of marking its end.
zpty -w -n orv "$line"
local shown= chunk ended=
for i in {1..200}; do
  zpty -rt orv chunk 2>/dev/null && shown+=$chunk
  [[ ${shown//[^[:print:]]/} == *${line% } ]] && break
  sleep 0.05
done
zpty -w -n orv $'\t'
shown=
for i in {1..200}; do
  zpty -rt orv chunk 2>/dev/null && shown+=$chunk
  [[ -e $out.done || $shown == *$'\a'* ]] && { ended=1; break; }
  sleep 0.05
done
zpty -d orv
[[ -n $ended ]] || { print -u2 "the completion of <$line> did not end"; exit 1; }
