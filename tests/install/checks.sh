# Shared by the install checks (sourced): a scratch folder removed on exit, fail() to note a
# failure and go on, and have() to skip a check whose tool is missing, except in CI.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
have() {
    command -v "$1" >/dev/null && return 0
    if [ "${CI:-}" = true ]; then fail "$1 is not installed"; else echo "note: $1 is not installed; its check is skipped"; fi
    return 1
}
