// Makes the program's operator new fail on demand, for tests of what code
// does when a standard container runs out of native memory. Linking this
// helper replaces operator new and delete for the whole test program; they
// behave as the standard ones until a FailingAllocations is alive.
#pragma once

// While alive, every operator new after the first `succeeding` ones throws
// std::bad_alloc.
class FailingAllocations {
public:
    explicit FailingAllocations(long succeeding = 0);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};
