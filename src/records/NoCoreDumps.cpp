/*
 * Turns core dumps off through two Linux process settings.
 */
#include "records/NoCoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

bool disattivaCoreDump()
{
    const rlimit nessuno{0, 0};
    const bool limite = ::setrlimit(RLIMIT_CORE, &nessuno) == 0;
    // Runs even when setrlimit failed: either setting helps alone.
    const bool marcato = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limite && marcato;
}
