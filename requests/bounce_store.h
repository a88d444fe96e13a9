#pragma once

// The refused addresses of the database as the bounce judge's recorder.

#include <memory>

#include "config/soft_bounces.h"
#include "requests/bounce_judge.h"

namespace kestrom::database {
struct Databases;
}  // namespace kestrom::database

namespace kestrom::requests {

// Creates the tables when missing; throws.
std::unique_ptr<BounceRecorder> RefusedAddressBounces(database::Databases& dbs,
                                                      config::SoftBounceRule rule);

}  // namespace kestrom::requests
