import { useLayoutEffect, useState, type ReactNode } from "react";

const kDesignWidth = 1280;
const kDesignHeight = 820;

export interface Viewport {
  width: number;
  height: number;
  scale: number;
}

/** Magnifies the interface when the window is larger than the design size in both directions; never shrinks. */
export function measureViewport(innerWidth: number, innerHeight: number): Viewport {
  const width = Math.max(1, innerWidth);
  const height = Math.max(1, innerHeight);
  const scale = Math.max(1, Math.min(width / kDesignWidth, height / kDesignHeight));
  return { width, height, scale };
}

function measureWindow(): Viewport {
  return measureViewport(window.innerWidth, window.innerHeight);
}

export function ViewportScale({ children }: { children: ReactNode }) {
  const [viewport, setViewport] = useState(measureWindow);

  useLayoutEffect(() => {
    const update = () =>
      setViewport((old) => {
        const next = measureWindow();
        return old.width === next.width && old.height === next.height && old.scale === next.scale ? old : next;
      });
    update();
    let frame = 0;
    const onResize = () => {
      if (frame) cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => {
        frame = 0;
        update();
      });
    };
    window.addEventListener("resize", onResize);
    return () => {
      window.removeEventListener("resize", onResize);
      if (frame) cancelAnimationFrame(frame);
    };
  }, []);

  const { width, height, scale } = viewport;
  return (
    <div className="viewport-scale">
      <div
        className="viewport-scale-canvas"
        data-ui-scale={scale.toFixed(4)}
        style={{
          width: width / scale,
          height: height / scale,
          transform: `scale(${scale})`,
          transformOrigin: "top left",
        }}
      >
        {children}
      </div>
    </div>
  );
}
