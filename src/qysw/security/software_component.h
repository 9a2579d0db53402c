#pragma once

namespace qysw::vyr {

// Base of components with a lifecycle: initialise before use, finalise when done.
class SoftwareComponent
{
public:
    virtual void initialise() = 0;
    virtual void finalise() = 0;

protected:
    ~SoftwareComponent() = default;
};

} // namespace qysw::vyr
