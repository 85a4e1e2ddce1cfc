// The content side of a page sequence: flows and static content, the regions they fill and
// the flow maps that assign one to the other.
#pragma once

#include "common/KvObject.h"
#include "formatter/FContext.h"
#include "fotree/FObject.h"

namespace DroEngine {

class FlowFO : public FObject {
    FO_DECLARE_BASE(FlowFO, FObject, 0x2BD00572u)

    // The flows of one flow-map source list, in list order (set by the page sequence).
    FlowFO* getNextFlow() const noexcept { return m_nextFlow; }
    FlowFO* getPreviousFlow() const noexcept { return m_previousFlow; }
    void setNextFlow(FlowFO* flow) noexcept { m_nextFlow = flow; }
    void setPreviousFlow(FlowFO* flow) noexcept { m_previousFlow = flow; }
    bool isEnded() const noexcept { return m_ended; }
    // The flow its page sequence paginates at present.
    bool isCurrentMainFlow() const;
    void setEnded(bool ended) noexcept { m_ended = ended; }
    // A page request of a flow that does not drive the pages suspends it: the flow resumes
    // in the continuation area once a page offers it a region-body.
    bool isContinuationPending() const noexcept { return m_continuationPending; }
    void setContinuationPending(bool on) noexcept { m_continuationPending = on; }
    KvNode* getContinuationArea() const noexcept { return m_continuationArea.get(); }
    // Counted, so that an area waiting for a later page outlives the page it was split from.
    void setContinuationArea(KvNode* area) { m_continuationArea = area; }
    // The flow's own walk while it waits, suspended, for the next page; empty before the flow
    // first ran and once it is dropped.
    FContextSaver& getSavedState() noexcept { return m_savedState; }
    bool hasSavedState() const noexcept { return !m_savedState.isEmpty(); }

private:
    FContextSaver m_savedState;
    bool m_ended = false;
    bool m_continuationPending = false;
    KvPtr<KvNode> m_continuationArea;
    FlowFO* m_nextFlow = nullptr;
    FlowFO* m_previousFlow = nullptr;
};

class FOFlow : public FlowFO {
    FO_DECLARE_CLASS(FOFlow, FlowFO, 0x5F06FA5Cu, KN_flow)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    // Hands the walk on to the next flow a flow map chains to this one, else straight to the
    // page sequence's end.
    void endFormatting() override;
    FO_DECLARE_PROPERTIES()
};

class FOStaticContent : public FlowFO {
    FO_DECLARE_CLASS(FOStaticContent, FlowFO, 0x839E3EE6u, KN_static_content)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTIES()
};

class RegionFO : public FObject {
    FO_DECLARE_BASE(RegionFO, FObject, 0xF36B61A5u)
    bool generatesReferenceArea() const override { return true; }
    // Whether the region may go without a region-name.
    virtual bool allowsEmptyRegionName() const { return false; }

    // Stores the region-name; an empty one is reported.
    void startFormatting() override;
    KvName getRegionName() const noexcept { return m_regionName; }
    RegionFO* getNextRegion() const noexcept { return m_nextRegion; }
    RegionFO* getPreviousRegion() const noexcept { return m_previousRegion; }
    void setNextRegion(RegionFO* region) noexcept { m_nextRegion = region; }
    void setPreviousRegion(RegionFO* region) noexcept { m_previousRegion = region; }

protected:
    KvName m_regionName;

private:
    RegionFO* m_nextRegion = nullptr;
    RegionFO* m_previousRegion = nullptr;
};

class FORegionBody : public RegionFO {
    FO_DECLARE_CLASS(FORegionBody, RegionFO, 0x48D6229Eu, KN_region_body)
    FO_DECLARE_PROPERTY_LISTS()
};

class FORegionBefore : public RegionFO {
    FO_DECLARE_CLASS(FORegionBefore, RegionFO, 0xF070835Cu, KN_region_before)
    FO_DECLARE_PROPERTY_LISTS()
};

class FORegionAfter : public RegionFO {
    FO_DECLARE_CLASS(FORegionAfter, RegionFO, 0x2BD08BAAu, KN_region_after)
    FO_DECLARE_PROPERTY_LISTS()
};

class FORegionStart : public RegionFO {
    FO_DECLARE_CLASS(FORegionStart, RegionFO, 0x69E639BAu, KN_region_start)
    FO_DECLARE_PROPERTY_LISTS()
};

class FORegionEnd : public RegionFO {
    FO_DECLARE_CLASS(FORegionEnd, RegionFO, 0xDEFE33CAu, KN_region_end)
    FO_DECLARE_PROPERTY_LISTS()
};

class FOFlowMap : public FObject {
    FO_DECLARE_CLASS(FOFlowMap, FObject, 0xE4EEC520u, KN_flow_map)
    bool isValidChild(KvNode* child, KvNode* previous) override;
    FO_DECLARE_PROPERTIES()
};

class FOFlowAssignment : public FObject {
    FO_DECLARE_CLASS(FOFlowAssignment, FObject, 0x08C60E0Au, KN_flow_assignment)
    bool isValidChild(KvNode* child, KvNode* previous) override;
};

class FOFlowSourceList : public FObject {
    FO_DECLARE_CLASS(FOFlowSourceList, FObject, 0x9706959Cu, KN_flow_source_list)
    bool isValidChild(KvNode* child, KvNode* previous) override;
};

class FOFlowTargetList : public FObject {
    FO_DECLARE_CLASS(FOFlowTargetList, FObject, 0xC716A968u, KN_flow_target_list)
    bool isValidChild(KvNode* child, KvNode* previous) override;
};

// Both specifiers report a name that an earlier specifier of the same flow map names already.
class FOFlowNameSpecifier : public FObject {
    FO_DECLARE_CLASS(FOFlowNameSpecifier, FObject, 0x219C692Eu, KN_flow_name_specifier)
    FO_DECLARE_PROPERTIES()
    void startFormatting() override;
};

class FORegionNameSpecifier : public FObject {
    FO_DECLARE_CLASS(FORegionNameSpecifier, FObject, 0xC0B6A8E0u, KN_region_name_specifier)
    FO_DECLARE_PROPERTIES()
    void startFormatting() override;
};

} // namespace DroEngine
