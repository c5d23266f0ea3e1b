// The master record scan: one composite record per call. The master table
// steps within its scope; the tables of scan relations below it are
// enumerated depth first, the deepest changing fastest, each scan group's
// members in turn; a look-up table is sought when the evaluation reaches
// one of its fields; the query is tested as soon as it can be decided.
// Between calls the slots' records and states and the walk's cursor carry
// the position.
#include "model/composite.h"
#include "model/model_strings.h"
#include "platform/strings/message_text.h"

namespace kz {

namespace {

constexpr std::uint32_t kUsePageLevel = 0x40;       // a total or calculation of the page
constexpr std::uint32_t kUseQueryTestable = 0x400;  // the query can be tested once this entry is known

void clear(TableSlot* t, std::uint32_t b) { t->state &= ~b; }

// A data field of a table (in an evaluation chain: the representative of a
// look-up table, whose record is sought for it).
bool isDataField(const FieldEntry& e) {
    return !(e.fieldFlags & (kFfCalculation | kFfUserDefined | kFfDuplicate)) && !e.isTotal() &&
           e.tableSlot < kMaxTables;
}

bool isTotalRelated(const FieldEntry& e) {
    return (e.fieldFlags & kFfTotalDerived) || (e.kindFlags & (kKfSelfRef | kKfTotal));
}

// Along a table's siblings from it to the first one whose record changed,
// or the last.
TableSlot* changedOrLast(TableSlot* t) {
    for (int guard = 0; t && !(t->state & kStRecordChanged) && t->nextSibling && guard < kMaxTables; ++guard)
        t = t->nextSibling;
    return t;
}

bool earlierMemberFound(const TableSlot* t) {
    for (const TableSlot* p = t->previousSibling; p; p = p->previousSibling)
        if (p->state & kStFound) return true;
    return false;
}

}  // namespace

TableSlot* CKzComposite::ScanParent(TableSlot* t) const { return t && t->parent ? t->parent : Slot(0); }

bool CKzComposite::InEvaluationMask(const FieldEntry& e) const {
    if (!(e.fieldFlags & engine.evalMask)) return false;
    // Entries that read the previous record are evaluated only in a run.
    return !(e.fieldFlags & kFfPrevDepend) || run.runSwitch;
}

void CKzComposite::CopyDuplicateMemo(FieldEntry& e) {
    const FieldEntry* src = GetFieldEntry(e.sourceIndex);
    if (src && src->value && e.value && e.isMemo() && (e.fieldFlags & engine.evalMask))
        CopyMemoHeader(src->value, e.value);
}

MatchStatus CKzComposite::SeekAndDecode(TableSlot& t) {
    const int idx = SlotIndex(&t);
    const MatchStatus r = source_->seekRelatedRecord(idx);
    if (r == MatchStatus::Failed) {
        if (engine.lastError == EngineError::Ok) engine.lastError = EngineError::TableReadError;
        engine.errorTable = &t;
        return r;
    }
    if (r == MatchStatus::NoMatch) return r;
    source_->readRecord(t);
    return MatchStatus::Found;
}

EngineError CKzComposite::mfrdnext(RecordCallback* callback, EngineError previous) {
    // 1.
    bool queryOpen = recordQuery->compiled();
    const bool continuing = previous == EngineError::RecordRejected;
    engine.errorTable = nullptr;
    engine.lastError = EngineError::Ok;
    engine.cancelled = 0;
    recordCallback = callback ? callback : &noRecordCallback();
    ResetMemoValues();
    recordQuery->resetConditionTree();

    // 2. The values of the record delivered last become the previous ones.
    // A memo keeps only its header: its text is read first, so that the
    // fields it names have the buffers they need.
    if (!continuing) {
        if (engine.recordsRead > 0 && PrescanMemoValues() != 0) return EngineError::NoMemory;
        if (!engine.previousUnread) SaveCurrentValues();
        LatchTableFlags();
    }

    // A rejection before the record is complete: it still counts as read.
    auto rejectEarly = [&]() -> EngineError {
        if (engine.lastError == EngineError::Ok) {
            ++engine.recordsRead;
            if (recordCallback->stopAfterRecord()) return EngineError::Stopped;
        }
        MarkAllTablesSkipKeep();
        return EngineError::RecordRejected;
    };
    auto earlyFails = [&](const TableSlot* slot, const FieldEntry* calculation) {
        if (!queryOpen) return false;
        const int r = recordQuery->earlyCheck(slot, calculation);
        if (r > 0) queryOpen = false;
        return r < 0;
    };

    // 3. The first record of the pass: the entries of no table.
    if (engine.recordsRead == 0) {
        scan.currentTable = Slot(0);
        if (scan.currentTable) scan.currentTable->state |= kStRecordChanged;
        for (auto& t : tables)
            if (t) clear(t.get(), kStVisited);
        for (FieldEntry* e = chains.tableFreeChain; e; e = e->evalNext) {
            if (!InEvaluationMask(*e)) continue;
            if (e->isDuplicate()) {
                CopyDuplicateMemo(*e);
                continue;
            }
            EvaluateCalculation(*e);
            if ((e->useFlags & kUseQueryTestable) && earlyFails(nullptr, e)) return rejectEarly();
        }
        if (!scan.currentTable) return DeliverTablelessRecord();
    }
    // A report without a master table has that one record only.
    if (!Slot(0)) return EngineError::NoMoreRecords;

    // 4. The scan groups above the cursor start this record unvisited.
    TableSlot* cursor = scan.currentTable ? scan.currentTable : Slot(0);
    if (!continuing) {
        for (TableSlot* a = ScanParent(cursor);; a = ScanParent(a)) {
            for (TableSlot* s = FirstSibling(a); s; s = s->nextSibling) clear(s, kStVisited);
            if (a == Slot(0)) break;
        }
    }
    if (engine.cancelled) return EngineError::Stopped;

    // 5. The walk.
    bool seek = false;
    TableSlot* last = cursor;
    // Leaves a combination that a skipped table cannot complete: the next
    // sibling is sought, or the table above is stepped.
    auto skipFrom = [&](TableSlot* t) {
        if (t->nextSibling) {
            cursor = t->nextSibling;
            seek = true;
            return;
        }
        cursor = changedOrLast(ScanParent(t));
        recordQuery->resetConditionTree();
        queryOpen = recordQuery->compiled();
        seek = false;
    };
    while (cursor) {
        if (engine.cancelled) return EngineError::Stopped;
        const int idx = SlotIndex(cursor);
        FirstSibling(cursor)->state |= kStVisited;
        const bool stepsByIndex = idx > 0 || source_->hasIndex(0);
        if (stepsByIndex && seek) {
            cursor->state |= kStRecordChanged;
            const MatchStatus r = source_->seekRelatedRecord(idx);
            if (r == MatchStatus::Failed)
                return engine.lastError != EngineError::Ok ? engine.lastError : EngineError::TableReadError;
            if (r == MatchStatus::Found) {
                cursor->state |= kStFound;
            } else {
                const bool groupRule = (cursor->relationFlags & kRelGroupTerminates) && !cursor->nextSibling &&
                                       !earlierMemberFound(cursor);
                const std::uint8_t action =
                    groupRule ? kRelNoMatchTerminate : (cursor->relationFlags & kRelNoMatchMask);
                if (action == kRelNoMatchBlank) {
                    cursor->recordNumber = 0;
                } else if (action == kRelNoMatchSkip) {
                    clear(cursor, kStRecordChanged);
                    cursor->recordNumber = 0;
                    skipFrom(cursor);
                    continue;
                } else {
                    clear(cursor, kStRecordChanged);
                    engine.errorTable = cursor;
                    return groupRule ? EngineError::GroupScanFailure : EngineError::ScanFailure;
                }
            }
        } else if (stepsByIndex) {
            const MatchStatus r = source_->skipToNextRecord(idx, true);
            if (r == MatchStatus::Failed)
                return engine.lastError != EngineError::Ok ? engine.lastError : EngineError::TableReadError;
            if (engine.lastError != EngineError::Ok) return engine.lastError;
            if (r == MatchStatus::NoMatch) {
                // This table is done for the record above it.
                clear(cursor, kStRecordChanged);
                cursor->recordNumber = 0;
                source_->readRecord(*cursor);
                cursor->state |= kStNoKeepPrevious;
                clear(cursor, kStVisited);
                if (cursor->nextSibling) {
                    cursor = cursor->nextSibling;
                    seek = true;
                    continue;
                }
                EmptyGroupChain(*cursor);
                if (cursor->level == 0) return EngineError::NoMoreRecords;
                cursor = changedOrLast(ScanParent(cursor));
                continue;
            }
        } else {
            // The master table in record order, within the record-number scope.
            for (;;) {
                const std::uint32_t next = cursor->recordNumber + 1;
                if (next == 0 || static_cast<std::int64_t>(next) > scope.highRecord || next > cursor->recordCount)
                    return EngineError::NoMoreRecords;
                cursor->recordNumber = next;
                const MatchStatus r = source_->readDeletionFlag(idx);
                if (r == MatchStatus::Found) break;
                if (engine.lastError != EngineError::Ok) return engine.lastError;
                if (engine.cancelled) return EngineError::Stopped;
            }
        }

        // The record's fields, then what can be known once it is read.
        source_->readRecord(*cursor);
        if (engine.lastError != EngineError::Ok) return engine.lastError;
        if ((cursor->fileFlags & kSfQueryEarly) && earlyFails(cursor, nullptr)) return rejectEarly();

        TableSlot* first = FirstSibling(cursor);
        FieldEntry* chainHead = first->fieldChain >= 0 ? GetFieldEntry(first->fieldChain) : nullptr;
        bool left = false;
        // What rests on every table follows once the walk ends here: at a
        // table without children of its own, whichever member of its scan
        // group it is (a later member ends the walk too, its first one
        // need not).
        for (int part = 0; part < 2 && !left; ++part) {
            FieldEntry* e = part == 0 ? chainHead : (cursor->firstChild ? nullptr : chains.afterTablesChain);
            for (; e; e = e->evalNext) {
                if (isTotalRelated(*e)) continue;
                if (e->isDuplicate()) {
                    CopyDuplicateMemo(*e);
                    continue;
                }
                if (isDataField(*e)) {
                    TableSlot* lookup = Slot(e->tableSlot);
                    if (!lookup || lookup == cursor) continue;
                    const MatchStatus r = SeekAndDecode(*lookup);
                    if (r == MatchStatus::Failed) return engine.lastError;
                    if (r == MatchStatus::NoMatch) {
                        const std::uint8_t action = lookup->relationFlags & kRelNoMatchMask;
                        if (action == kRelNoMatchBlank) {
                            lookup->recordNumber = 0;
                            source_->readRecord(*lookup);
                        } else if (action == kRelNoMatchSkip) {
                            // The combination is abandoned: the next member
                            // of the group is sought, or this table steps.
                            left = true;
                            if (cursor->nextSibling) {
                                cursor = cursor->nextSibling;
                                seek = true;
                            } else {
                                recordQuery->resetConditionTree();
                                queryOpen = recordQuery->compiled();
                                seek = false;
                            }
                            break;
                        } else {
                            engine.errorTable = lookup;
                            return EngineError::LookupFailure;
                        }
                    }
                    if (engine.lastError != EngineError::Ok) return engine.lastError;
                    if ((lookup->fileFlags & kSfQueryEarly) && earlyFails(lookup, nullptr)) return rejectEarly();
                    continue;
                }
                if ((e->fieldFlags & kFfCalculation) && InEvaluationMask(*e)) {
                    EvaluateCalculation(*e);
                    if ((e->useFlags & kUseQueryTestable) && earlyFails(nullptr, e)) return rejectEarly();
                }
            }
        }
        if (left) continue;

        // Down to the first child, sought; a leaf ends the walk.
        last = cursor;
        if (cursor->firstChild) {
            for (TableSlot* s = cursor->firstChild; s; s = s->nextSibling) clear(s, kStFound);
            cursor = cursor->firstChild;
            seek = true;
        } else {
            cursor = nullptr;
        }
    }

    // 6. Acceptance.
    scan.currentTable = changedOrLast(last);
    const bool errorPending = engine.lastError != EngineError::Ok;
    if (!errorPending) {
        ++engine.recordsRead;
        if (recordCallback->stopAfterRecord()) return EngineError::Stopped;
        // A record the early check already selected is not evaluated again:
        // what it decided compares the same values, and what it left open
        // cannot undo an AND or an OR that holds.
        if (queryOpen && recordQuery->recordFails(run.passNumber == 1 || !run.runSwitch)) {
            MarkAllTablesSkipKeep();
            return EngineError::RecordRejected;
        }
    }

    // 7. Accepted.
    scan.recordDelivered = true;
    if (!run.runSwitch || errorPending) {
        ++run.deliveredRecords;
        return engine.lastError;
    }
    const EngineError hooked = DeliverToRun(last);
    ++run.deliveredRecords;
    if (hooked != EngineError::Ok) return hooked;
    return engine.lastError;
}

void CKzComposite::EmptyGroupChain(TableSlot& t) {
    TableSlot* first = FirstSibling(&t);
    for (FieldEntry* e = first->fieldChain >= 0 ? GetFieldEntry(first->fieldChain) : nullptr; e; e = e->evalNext) {
        if (e->isDuplicate()) {
            CopyDuplicateMemo(*e);
        } else if (e->fieldFlags & kFfCalculation) {
            ClearFieldValue(*e);
        } else if (isDataField(*e)) {
            if (TableSlot* lookup = Slot(e->tableSlot)) {
                lookup->recordNumber = 0;
                lookup->state |= kStParentNoRecord;
                source_->readRecord(*lookup);
            }
        }
    }
}

void CKzComposite::EvaluateBlankRecord() {
    SetFieldValuesEmpty();
    const auto evaluate = [this](FieldEntry* e) {
        for (; e; e = e->evalNext) {
            if (e->isDuplicate()) {
                CopyDuplicateMemo(*e);
            } else if (!isTotalRelated(*e) && (e->fieldFlags & kFfCalculation) && InEvaluationMask(*e)) {
                EvaluateCalculation(*e);
            }
        }
    };
    // In the order a record is read: what rests on no table, each scan
    // group's chain (kept by its first member), then what follows them all.
    evaluate(chains.tableFreeChain);
    for (const auto& t : tables)
        if (t && FirstSibling(t.get()) == t.get() && t->fieldChain >= 0) evaluate(GetFieldEntry(t->fieldChain));
    evaluate(chains.afterTablesChain);
}

EngineError CKzComposite::DeliverTablelessRecord() {
    // Its calculations are those of no table and those after the tables;
    // it is read, accepted and given to the run as any record is.
    for (FieldEntry* e = chains.afterTablesChain; e; e = e->evalNext)
        if (!e->isDuplicate() && !e->isTotal() && (e->fieldFlags & kFfCalculation) && InEvaluationMask(*e))
            EvaluateCalculation(*e);
    ++engine.recordsRead;
    if (recordCallback->stopAfterRecord()) return EngineError::Stopped;
    scan.recordDelivered = true;
    EngineError hooked = EngineError::Ok;
    if (run.runSwitch) hooked = runHooks->onRecordRead(nullptr, RecordHookKind::RecordAccepted);
    ++run.deliveredRecords;
    return hooked;
}

EngineError CKzComposite::DeliverToRun(TableSlot* last) {
    // 7.1 The run takes the record.
    if (EngineError e = runHooks->onRecordRead(nullptr, RecordHookKind::RecordAccepted); e != EngineError::Ok) return e;

    // 7.2 Totals and what rests on them, the page's after the others, for
    // the tables that read a new record for this composite record.
    auto pageLevel = [&](const FieldEntry& e) {
        if (e.useFlags & kUsePageLevel) return true;
        if (e.isTotal()) return e.totalLevel == kClassAfterTables;
        const FieldEntry* total = FollowToTotal(&e);
        return total && total->totalLevel == kClassAfterTables;
    };
    for (int walkNo = 0; walkNo < 2; ++walkNo) {
        ResetRelationTreeWalk();
        while (TableSlot* t = NextTableInRelationTree()) {
            if (!IsTableVisited(*t)) continue;
            for (int part = 0; part < 2; ++part) {
                FieldEntry* e = part == 0 ? (t->fieldChain >= 0 ? GetFieldEntry(t->fieldChain) : nullptr)
                                          : (t->firstChild ? nullptr : chains.afterTablesChain);
                for (; e; e = e->evalNext) {
                    if (!isTotalRelated(*e) || e->isDuplicate() || pageLevel(*e) != (walkNo == 1)) continue;
                    if (e->isTotal()) {
                        if (InEvaluationMask(*e) && TotalConditionHolds(*e))
                            if (EngineError r = runHooks->onRecordRead(e, RecordHookKind::TotalHolds);
                                r != EngineError::Ok)
                                return r;
                    } else if (isDataField(*e)) {
                        TableSlot* lookup = Slot(e->tableSlot);
                        if (!lookup) continue;
                        const MatchStatus r = SeekAndDecode(*lookup);
                        if (r == MatchStatus::Failed) return engine.lastError;
                        if (r == MatchStatus::NoMatch) {
                            if ((lookup->relationFlags & kRelNoMatchMask) != kRelNoMatchBlank) {
                                engine.errorTable = lookup;
                                return EngineError::LookupFailure;
                            }
                            lookup->recordNumber = 0;
                            source_->readRecord(*lookup);
                        }
                    } else if ((e->fieldFlags & kFfCalculation) && InEvaluationMask(*e)) {
                        EvaluateCalculation(*e);
                    }
                }
            }
        }
        // 7.3 The report pass decides on a page break.
        if (walkNo == 0 && run.passNumber == 3)
            if (EngineError r = runHooks->onRecordRead(nullptr, RecordHookKind::PageBreakCheck); r != EngineError::Ok)
                return r;
    }

    // 7.4 The look-ups of tables whose record did not change, which the
    // hooks may have moved.
    const int lastLevel = last ? last->level : 0;
    ResetRelationTreeWalk();
    while (TableSlot* t = NextTableInRelationTree()) {
        if ((t->state & kStRecordChanged) || t->level < lastLevel) continue;
        for (FieldEntry* e = t->fieldChain >= 0 ? GetFieldEntry(t->fieldChain) : nullptr; e; e = e->evalNext) {
            if (e->isTotal()) continue;
            if (e->isDuplicate()) {
                CopyDuplicateMemo(*e);
            } else if (isDataField(*e)) {
                TableSlot* lookup = Slot(e->tableSlot);
                if (!lookup) continue;
                const MatchStatus r = SeekAndDecode(*lookup);
                if (r == MatchStatus::Failed) return engine.lastError;
                if (r == MatchStatus::NoMatch) {
                    const std::uint8_t action = lookup->relationFlags & kRelNoMatchMask;
                    if (action == kRelNoMatchSkip && !scan.skipInconsistencyShown) {
                        // The record was accepted already: it cannot be
                        // skipped any more. Said once per run; the table's
                        // fields print blank.
                        scan.skipInconsistencyShown = true;
                        host->errorBox(messageText(kStrSkipAfterAccept, {std::string_view(lookup->alias)}));
                    } else if (action != kRelNoMatchBlank && action != kRelNoMatchSkip) {
                        engine.errorTable = lookup;
                        return EngineError::LookupFailure;
                    }
                    lookup->recordNumber = 0;
                    source_->readRecord(*lookup);
                }
            } else if ((e->fieldFlags & kFfCalculation) && InEvaluationMask(*e)) {
                EvaluateCalculation(*e);
            }
        }
    }
    return EngineError::Ok;
}

EngineError CKzComposite::ReadUntilAccepted(RecordCallback* callback) {
    EngineError r = mfrdnext(callback, EngineError::Ok);
    while (r == EngineError::RecordRejected) r = mfrdnext(callback, r);
    return r;
}

}  // namespace kz
