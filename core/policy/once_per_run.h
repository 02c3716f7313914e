// What the library reads once per run of a program (the policy file): a run is the time a
// ComponentContext is active, so a program that makes one context per run, as the suite's
// programs do, reads it once per run however often it asks; a process that makes a context for
// each of its runs reads it anew each time; with no context active it is read on every ask.
#pragma once

// The run of the active ComponentContext: a number that no other activation in this process has,
// or 0 when no context is active (component_context.cpp).
unsigned long long activeRunNumber();

// A value read at most once per run: `get` gives the value read in `run`, reading it with `read`
// the first time it is asked for in that run, and every time when `run` is 0.
template <typename T>
class OncePerRun {
public:
    template <typename Read>
    T get(unsigned long long run, Read&& read) {
        if (run == 0 || run != run_) {
            value_ = read();
            run_ = run;
        }
        return value_;
    }

private:
    unsigned long long run_ = 0;
    T value_{};
};
