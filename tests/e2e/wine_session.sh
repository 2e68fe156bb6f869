#!/usr/bin/env bash
# wine_session.sh start|end: the Wine session that the end-to-end scripts of
# one prefix (QF_WINE_ARCH, QF_WINE_PREFIX) share for the whole layer, started
# before the first of them and ended after the last (a CTest fixture). A
# script that finds no session running starts one of its own, as it would
# when run alone.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
trap 'qf_cases_finish $?' EXIT
case "${1:-}" in
    start)
        # Its failure is counted, but the scripts still run: without a
        # session each starts one of its own (CTest would skip them all).
        trap '(qf_cases_finish $?); exit 0' EXIT
        qf_case "the session of ${QF_WINE_PREFIX:-e2e-$QF_WINE_ARCH} starts"
        qf_session_start || qf_fail "the session could not be started"
        qf_session_read && qf_pass || qf_fail "no session written down"
        ;;
    end)
        qf_case "the session of ${QF_WINE_PREFIX:-e2e-$QF_WINE_ARCH} ends"
        qf_e2e_home || qf_fail "no Wine environment"
        qf_session_end
        qf_expect_eq "its Wine processes" "" "$(qf_wine_programs)"
        ;;
    *)
        qf_case "usage"
        qf_fail "usage: wine_session.sh start|end"
        ;;
esac
