// Order statistics of timed samples.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>

namespace praxo::bench {

// The sample below which the fraction `p` (0 to 1) of the samples lie; 0 without samples.
template <typename Samples> double percentile(Samples samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const std::size_t last = std::size_t(samples.size()) - 1;
    return samples[std::min(last, std::size_t(double(samples.size()) * p))];
}

template <typename Samples> double median(Samples samples)
{
    return percentile(std::move(samples), 0.5);
}

} // namespace praxo::bench
