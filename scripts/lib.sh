# Shared by scripts/play, scripts/test and scripts/fuzz.
# lv_install_packages FILE...: installs the Debian packages listed in the files that are missing.
lv_install_packages() {
    local wanted missing pkg
    wanted=$(cat "$@" | sed -e 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)
    missing=""
    for pkg in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing="$missing $pkg"
        fi
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing:$missing"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        # shellcheck disable=SC2086
        apt-get install -y -qq --no-install-recommends $missing
    else
        echo "Missing Debian packages. Install them with:"
        echo "  sudo apt-get install$missing"
        exit 1
    fi
}

# lv_export_sanitizer_options: AddressSanitizer checks leaks and goes on after a report to the
# end of the test; UndefinedBehaviorSanitizer stops at the first fault with its stack. Options
# the caller already set come after ours, so they win.
lv_export_sanitizer_options() {
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
}
