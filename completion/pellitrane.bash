# bash completion for pellitrane: subcommands, each command's options,
# period names, and .nsf / .json / .dxl files where a database, a
# description or an export is expected. Needs nothing from the bash-completion package.

_pellitrane_commands="version mkdb import-dxl convert scan list report check"
_pellitrane_periods="all-time last-1-week last-2-weeks last-3-weeks last-3-months
  last-6-months last-9-months last-1-year last-2-years last-3-years"

# Adds the files ending in the given extension (any letter case) and the
# folders that may hold them.
_pellitrane_files_ending() {
  local cur=$1 pattern=$2 path
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  COMPREPLY+=($(compgen -d -- "$cur"))
  for path in $(compgen -f -X "!*.$pattern" -- "$cur"); do
    [[ -d $path ]] || COMPREPLY+=("$path")
  done
}

_pellitrane_folders() {
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  COMPREPLY+=($(compgen -d -- "$1"))
}

_pellitrane_any_files() {
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  COMPREPLY+=($(compgen -f -- "$1"))
}

_pellitrane() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev= command= i positionals=0
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # "--period=last" arrives as three words, since "=" breaks words.
  if [[ $cur == "=" ]]; then
    cur=
  elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  COMPREPLY=()

  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -*) ;;
      *) command=${COMP_WORDS[i]}; break ;;
    esac
  done
  if [[ -z $command && $cur == -* ]]; then
    COMPREPLY=($(compgen -W "-h --help --version" -- "$cur"))
    return
  elif [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "$_pellitrane_commands" -- "$cur"))
    return
  fi

  # The words after the command that are neither options nor their values.
  for ((i = i + 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -o | --output | --period | --range | --smtp-pattern | --smtp-domain | --address-csv | \
        --map-folder | --folder | --log-dir | --codepage | --layout | --tree | --vcard | --title | -j | --jobs | \
        --files-from | --shard) ((i++)) ;;
      -*) ;;
      *) ((positionals++)) ;;
    esac
  done

  local options="-h --help"
  case $command in
    convert)
      options+=" -o --output --period --range --exclude-all-folder --remove-encryption
        --save-doclink --save-internet-header --smtp-pattern --smtp-domain --address-csv
        --map-folder --folder --log-dir --codepage --eml --maildir --to --to-dav --ca-file --password-file --oauth2-token-file --layout --tree --vcard --combine -j --jobs -q --quiet -v --verbose --files-from
        --resume --shard -0 --null"
      case $prev in
        -o | --output | --log-dir) _pellitrane_folders "$cur"; return ;;
        --period) COMPREPLY=($(compgen -W "$_pellitrane_periods" -- "$cur")); return ;;
        --smtp-pattern) COMPREPLY=($(compgen -W "0 1 2 3 4 5 6 7" -- "$cur")); return ;;
        --layout) COMPREPLY=($(compgen -W "standard classic" -- "$cur")); return ;;
        --tree) COMPREPLY=($(compgen -W "folders thunderbird" -- "$cur")); return ;;
        --vcard) COMPREPLY=($(compgen -W "3.0 4.0" -- "$cur")); return ;;
        --address-csv | --files-from | --ca-file | --password-file | --oauth2-token-file) _pellitrane_any_files "$cur"; return ;;
        --range | --shard | --to | --to-dav | --smtp-domain | --map-folder | --folder | --codepage | -j | --jobs) return ;;
      esac
      ;;
    import-dxl)
      options+=" -o --output --title"
      case $prev in
        -o | --output) _pellitrane_files_ending "$cur" "[nN][sS][fF]"; return ;;
        --title) return ;;
      esac
      ;;
    scan)
      options+=" --log-dir -v --verbose"
      if [[ $prev == --log-dir ]]; then
        _pellitrane_folders "$cur"
        return
      fi
      ;;
    report)
      options+=" --files-from --json"
      if [[ $prev == --files-from ]]; then
        _pellitrane_any_files "$cur"
        return
      fi
      ;;
    mkdb | list | version | check) ;;
    *) return ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  case $command in
    convert | check) _pellitrane_files_ending "$cur" "[nN][sS][fF]" ;;
    import-dxl) _pellitrane_files_ending "$cur" "[dD][xX][lL]" ;;
    report) _pellitrane_folders "$cur" ;;
    scan | list) ((positionals == 0)) && _pellitrane_files_ending "$cur" "[nN][sS][fF]" ;;
    mkdb)
      case $positionals in
        0) _pellitrane_files_ending "$cur" "[jJ][sS][oO][nN]" ;;
        1) _pellitrane_files_ending "$cur" "[nN][sS][fF]" ;;
      esac
      ;;
  esac
}

complete -F _pellitrane pellitrane
