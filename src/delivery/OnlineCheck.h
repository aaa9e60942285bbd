#pragma once

// "Is the computer connected?" for the connection timer: the program's adapter, a fake in tests.
class OnlineCheck
{
public:
    virtual ~OnlineCheck() = default;
    virtual bool connesso() = 0;
    // Whether an answer may take a while (a system service): callers then ask off the UI thread.
    virtual bool attende() const { return false; }
};
