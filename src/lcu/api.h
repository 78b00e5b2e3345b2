#pragma once
// The League client answer side of the career: records, answer readers, the
// performance score and the rank and history reads.
#include "lcu/api/answer_readers.h"
#include "lcu/api/id_readers.h"
#include "lcu/api/records.h"
#include "lcu/api/requests.h"
#include "lcu/api/score.h"
