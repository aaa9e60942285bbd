#pragma once

// Logins, passwords (unsealed for delivery) and the texts of the queue sit in this process's memory
// in clear: a core file written in the working folder when the process crashes, or handed to a
// crash collector, would carry them where anyone with the folder can read them. Both programs call
// this first thing, before anything secret is read.
//
// The core size limit goes to 0, hard limit included, so that no later call and no child (the mail
// program) can raise it; and the process is marked not dumpable, which also keeps a crash
// collector behind a pipe in core_pattern, and other processes of the same user, from its memory.
// True when both took effect.
bool disattivaCoreDump();
