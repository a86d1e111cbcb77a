#include "platform/core/PoolJobs.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using kestora::platform::startOnPool;
using kestora::platform::waitForPool;

namespace {

// Plain data, no locks of ours: the hand-over to the pool and the wait for its end are the only
// order between the main thread and the jobs. The thread-checked build reports a race here when
// either is not seen as one.
TEST(PoolJobsTest, WhatAJobCapturedAndWhatItWroteAreSeenAcrossTheHandOvers)
{
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    constexpr int jobs = 16;
    std::vector<std::unique_ptr<std::vector<int>>> results(jobs);
    for (int job = 0; job < jobs; ++job) {
        auto input = std::make_shared<std::vector<int>>(100, job);
        std::vector<int> *output = new std::vector<int>();
        results[job].reset(output);
        startOnPool(pool, [input, output] {
            for (int value : *input)
                output->push_back(value * 2);
        });
    }
    waitForPool(pool);
    for (int job = 0; job < jobs; ++job) {
        ASSERT_EQ(results[job]->size(), 100u);
        EXPECT_EQ(results[job]->front(), job * 2);
    }
    results.clear(); // freed here, after the jobs' writes
}

} // namespace
