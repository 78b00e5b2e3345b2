import { Component, lazy, Suspense, useState, type ReactNode } from "react";

const loadPatchPage = () => import("../pages/PatchPage");

// React keeps a rejected lazy component rejected, so a retry needs a fresh one. Kept at module
// level so that entering the route again after a success does not fetch or suspend anew.
let PatchPage = lazy(loadPatchPage);

// A failed chunk fetch is retried after this long, doubling up to the ceiling, for as long as
// the route stays open; the loading line stays meanwhile.
const kFirstRetryMs = 1500;
const kMaxRetryMs = 15000;

export function PatchLoading() {
  return (
    <section className="page">
      <div className="career-loading">正在加载版本数据…</div>
    </section>
  );
}

interface BoundaryProps {
  retryAfterMs: number;
  onRetry: () => void;
  children: ReactNode;
}

/** Keeps a failed chunk inside the page area: the frame stays, the loading line stays. */
class ChunkErrorBoundary extends Component<BoundaryProps, { failed: boolean }> {
  state = { failed: false };
  private timer: ReturnType<typeof setTimeout> | undefined;

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    console.warn("VORN: page chunk failed to load; retrying", error);
    if (this.timer === undefined) {
      this.timer = setTimeout(() => {
        this.timer = undefined;
        this.props.onRetry();
      }, this.props.retryAfterMs);
    }
  }

  componentWillUnmount() {
    if (this.timer !== undefined) clearTimeout(this.timer);
  }

  render() {
    return this.state.failed ? <PatchLoading /> : this.props.children;
  }
}

export function LazyPatchPage() {
  const [attempt, setAttempt] = useState(0);
  return (
    <ChunkErrorBoundary
      key={attempt}
      retryAfterMs={Math.min(kMaxRetryMs, kFirstRetryMs * 2 ** attempt)}
      onRetry={() => {
        PatchPage = lazy(loadPatchPage);
        setAttempt((n) => n + 1);
      }}
    >
      <Suspense fallback={<PatchLoading />}>
        <PatchPage />
      </Suspense>
    </ChunkErrorBoundary>
  );
}
