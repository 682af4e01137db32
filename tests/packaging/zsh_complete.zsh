# zsh_complete.zsh FUNCTION_DIR PROGRAM_DIR OUTPUT LINE
# Types LINE and a Tab into an interactive zsh on a pseudo-terminal, with the
# completion functions of FUNCTION_DIR, and writes every match offered to
# OUTPUT, one a line; OUTPUT.done appears when the completion has ended.
zmodload zsh/zpty || exit 1
zpty shell zsh -f -i
# No listing after Tab: a listing longer than the pseudo-terminal would stop
# to ask before showing it. Every match reaches compadd; a copy of each goes
# to the file.
zpty -w shell "stty rows 200 columns 200; unsetopt autolist; unset zle_bracketed_paste
  fpath=(${(q)1} \$fpath); path=(${(q)2} \$path); autoload -U compinit; compinit -u -D
  compadd() { local -a hits; builtin compadd -O hits \"\$@\"; print -rl -- \$hits >> ${(q)3}
    builtin compadd \"\$@\" }
  completion-done() { : > ${(q)3}.done }; zle -N completion-done; bindkey '^T' completion-done
  PS1='<<''ready>>'"
# Keys typed before the line editor has started may be thrown away, so the
# line goes in only once the new prompt shows.
zpty -r shell output '*<<ready>>*' || exit 1
zpty -w shell "$4"$'\t\x14'
for i in {1..600}; do
  [[ -e $3.done ]] && break
  zpty -r -t shell output >/dev/null 2>&1 || sleep 0.05
done
zpty -d shell
[[ -e $3.done ]]
