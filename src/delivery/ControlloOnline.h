#pragma once

// "Is the computer connected?" for the connection timer: the program's adapter, a fake in tests.
class ControlloOnline
{
public:
    virtual ~ControlloOnline() = default;
    virtual bool connesso() = 0;
    // Whether an answer may take a while (a system service): callers then ask off the UI thread.
    virtual bool attende() const { return false; }
};
