#pragma once

#include "inbound/answer_scope.h"
#include "tanden/model/queued_answer_types.h"

// FK's decisions on pre-assessments (PATFHP and its plan's treatments) and on
// special-dental-care applications (PATFHPSTB), written back in the
// transaction that settles the kept answer, so each is applied exactly once.
namespace vardbro {

// The form's claim id, status and approval ("T" when FK approved the claim,
// even with some items denied), every item's status and comment on the
// plan's treatments, and the journal's result text ("OK:", or "ERROR:" with
// the denied items when not approved). A form that cannot be found (deleted
// meanwhile) fails the answer, which stays kept for the next run and is
// reported.
void ProcessPreAssessmentClaimResponseV3(AnswerScope& scope, const tanden::PreAssessmentClaimResponse3Type* answer);
void ProcessPreAssessmentClaimResponseV4(AnswerScope& scope, const tanden::PreAssessmentClaimResponse4Type* answer);

// The application's decision letter, FK's decision id and FK's comments
// (WriteStbApplicationAnswer). When not exactly one application carries
// the journal number, "No record found with FKLOPNR=" is logged and nothing
// is written.
void ProcessPreAssessmentStbResponseV3(AnswerScope& scope, const tanden::PreAssessmentSTBResponse3Type* answer);

}  // namespace vardbro
