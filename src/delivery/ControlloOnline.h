#pragma once

// "Is the computer connected?" for the connection timer: the program's adapter, a fake in tests.
class ControlloOnline
{
public:
    virtual ~ControlloOnline() = default;
    virtual bool connesso() = 0;
};
