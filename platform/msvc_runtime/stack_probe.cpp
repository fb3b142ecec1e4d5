// The stack probe that the compiler calls on entry to a function whose frame is larger
// than a page, with the frame's size in EAX. Windows grows a thread's stack only when
// the guard page just below it is touched, so the probe touches every page of the new
// frame from the top down, then moves ESP down by the size and returns into the
// caller's frame; EAX, ECX and every other register keep their values.
extern "C" __attribute__((naked)) void _chkstk() {
    __asm__ volatile(
        "pushl %ecx\n\t"
        "pushl %eax\n\t"
        "leal 12(%esp), %ecx\n\t"  // the caller's ESP before its call
        "cmpl $0x1000, %eax\n\t"
        "jb 2f\n"
        "1:\n\t"
        "subl $0x1000, %ecx\n\t"
        "testl %eax, (%ecx)\n\t"
        "subl $0x1000, %eax\n\t"
        "cmpl $0x1000, %eax\n\t"
        "jae 1b\n"
        "2:\n\t"
        "subl %eax, %ecx\n\t"
        "testl %eax, (%ecx)\n\t"
        "movl %esp, %eax\n\t"     // EAX: the saved EAX, ECX and return address
        "movl %ecx, %esp\n\t"     // the caller's frame, probed
        "movl 4(%eax), %ecx\n\t"
        "pushl 8(%eax)\n\t"
        "movl (%eax), %eax\n\t"
        "ret\n\t");
}
