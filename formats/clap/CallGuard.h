#pragma once

namespace ostrel::clap
{
// The host calls in through a C ABI, which no exception may unwind: every function the module
// hands to the host runs its body through one of these, unless all it does is return a constant,
// and a call that throws answers as a failed call of its kind does (false, null, an error
// status) or, when it returns nothing, as though it had not been made.
template <typename Result, typename Call>
Result guarded (Result failed, Call&& call) noexcept
{
    try
    {
        return call();
    }
    catch (...)
    {
        return failed;
    }
}

template <typename Call>
void guarded (Call&& call) noexcept
{
    try
    {
        call();
    }
    catch (...)
    {
    }
}
} // namespace ostrel::clap
