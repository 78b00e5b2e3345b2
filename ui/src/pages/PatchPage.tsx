// Loaded on demand from its own chunk.
export default function PatchPage() {
  return <section className="page patch-page" />;
}
